#pragma once
// One Lua environment: a state with the standard libraries, custom module loaders and builtin
// modules. Closing it is the destructor's job.
#include <functional>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace tavimoor {

class LuaEnv {
public:
    // Runs on every new environment after the standard libraries are open; the executable installs
    // the host surface and the builtin modules here (they live above the script host).
    using Initializer = std::function<void(lua_State*)>;
    static void SetInitializer(Initializer init);

    LuaEnv();
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    lua_State* L() const { return L_; }

    // Adds a searcher after package.preload: `require` asks it for every module that is not builtin.
    void AddLoader(lua_CFunction searcher);
    // Registers a module that `require(name)` opens with `open`.
    void AddBuildin(const char* name, lua_CFunction open);
    // Runs a chunk in the global environment; throws std::runtime_error with the message and traceback.
    void DoString(std::string_view chunk, const char* chunkName);
    // Pushes debug.traceback, as it was when the environment was made, as a message handler for
    // lua_pcall and returns its stack index.
    int PushTraceback() const {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, tracebackRef_);
        return lua_gettop(L_);
    }

private:
    void runInitializer();

    lua_State* L_;
    int tracebackRef_ = LUA_NOREF;
};

}  // namespace tavimoor
