#include "script/LuaEnv.h"

#include <stdexcept>

#include "script/LuaSocket.h"

namespace tavimoor {

namespace {
LuaEnv::Initializer& initializer() {
    static LuaEnv::Initializer init;
    return init;
}
}  // namespace

void LuaEnv::SetInitializer(Initializer init) { initializer() = std::move(init); }

LuaEnv::LuaEnv() : L_(luaL_newstate()) {
    if (L_ == nullptr) throw std::runtime_error("cannot create a Lua state");
    luaL_openlibs(L_);
    // Modules come from the game's assets and the builtin list only: drop the searchers that would
    // load Lua or native modules from the machine's file system.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    for (lua_Integer i = luaL_len(L_, -1); i > 1; --i) {
        lua_pushnil(L_);
        lua_rawseti(L_, -2, i);
    }
    lua_pop(L_, 2);
    // Kept aside: scripts may replace the global debug table.
    lua_getglobal(L_, "debug");
    lua_getfield(L_, -1, "traceback");
    tracebackRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pop(L_, 1);
    OpenLuaSocket(L_);
    if (initializer()) runInitializer();
}

namespace {

// Runs the initializer under lua_pcall, so a Lua error raised while registering is caught; a C++
// exception is caught inside and raised as a Lua error only after the C++ frames are gone.
int protectedInit(lua_State* L) {
    bool failed = false;
    {
        std::string message;
        try {
            initializer()(L);
        } catch (const std::exception& e) {
            message = e.what();
            failed = true;
        }
        if (failed) lua_pushlstring(L, message.data(), message.size());
    }
    return failed ? lua_error(L) : 0;
}

}  // namespace

void LuaEnv::runInitializer() {
    lua_pushcfunction(L_, protectedInit);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(error object is not a string)";
        lua_close(L_);
        throw std::runtime_error("cannot set up the Lua environment: " + message);
    }
}

LuaEnv::~LuaEnv() { lua_close(L_); }

void LuaEnv::AddLoader(lua_CFunction searcher) {
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    lua_pushcfunction(L_, searcher);
    lua_rawseti(L_, -2, luaL_len(L_, -2) + 1);
    lua_pop(L_, 2);
}

void LuaEnv::AddBuildin(const char* name, lua_CFunction open) {
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, open);
    lua_setfield(L_, -2, name);
    lua_pop(L_, 1);
}

void LuaEnv::DoString(std::string_view chunk, const char* chunkName) {
    const int top = lua_gettop(L_);
    const int handler = PushTraceback();
    int rc = luaL_loadbuffer(L_, chunk.data(), chunk.size(), chunkName);
    if (rc == LUA_OK) rc = lua_pcall(L_, 0, 0, handler);
    if (rc != LUA_OK) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(error object is not a string)";
        lua_settop(L_, top);
        throw std::runtime_error(message);
    }
    lua_settop(L_, top);
}

}  // namespace tavimoor
