#pragma once
// One Lua environment: a state with the standard libraries, custom module loaders and builtin
// modules. Closing it is the destructor's job.
//
// Its heap is bounded (the limit it is made with): an allocation that would pass the limit fails, after Lua's
// own emergency collection, so a runaway script gets Lua's "not enough memory" error, which pcall
// catches like any other, and the host goes on instead of being killed by the system. The
// collection at the limit runs once per failure, not once per allocation (allocate).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "script/ScriptSettings.h"

namespace tavimoor {

class LuaEnv {
public:
    // Runs on every new environment after the standard libraries are open; the executable installs
    // the host surface and the builtin modules here (they live above the script host).
    using Initializer = std::function<void(lua_State*)>;
    static void SetInitializer(Initializer init);

    static constexpr std::size_t kDefaultMemoryLimit = ScriptSettings{}.memoryLimit;

    // Throws std::invalid_argument for a limit of 0 bytes.
    explicit LuaEnv(std::size_t memoryLimit = kDefaultMemoryLimit);
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    lua_State* L() const { return L_; }

    // Heap in use by this environment, in bytes, and its limit.
    std::size_t MemoryInUse() const { return heap_.used; }
    std::size_t MemoryLimitOfThis() const { return heap_.limit; }
    // Allocations refused at the limit that made Lua collect everything and try again.
    std::size_t RefusalsAtLimit() const { return heap_.refusals; }

    // Adds a searcher after package.preload: `require` asks it for every module that is not builtin.
    void AddLoader(lua_CFunction searcher);
    // Registers a module that `require(name)` opens with `open`.
    void AddBuildin(const char* name, lua_CFunction open);
    // Runs a chunk in the global environment; throws std::runtime_error with the message and traceback.
    void DoString(std::string_view chunk, const char* chunkName);
    // Pushes a message handler for lua_pcall that adds the traceback to the message, as
    // debug.traceback does (scripts may replace that one), and returns its stack index. It is a C
    // function: pushing it costs no table lookup, which matters to the calls made every frame.
    int PushTraceback() const {
        lua_pushcfunction(L_, traceback_);
        return lua_gettop(L_);
    }
    // The same function, for a caller that keeps track of the stack itself.
    lua_CFunction traceback() const { return traceback_; }

private:
    // After a refused allocation, the collection Lua runs must free this share of the limit
    // (1/8) for the retried allocation to be granted.
    static constexpr std::size_t kRetryMarginDivisor = 8;
    struct Heap {
        std::size_t used = 0;
        std::size_t limit = 0;
        bool retrying = false;  // the last growth was refused: the next one is Lua's retry
        std::size_t refusals = 0;
    };
    static void* allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize);
    void runInitializer();

    Heap heap_;
    lua_State* L_;
    lua_CFunction traceback_ = nullptr;
};

}  // namespace tavimoor
