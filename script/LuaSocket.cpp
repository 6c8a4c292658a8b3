#include "script/LuaSocket.h"

#include <lua.hpp>

#include "script/LuaSocketSource.h"

extern "C" int luaopen_socket_core(lua_State* L);

namespace tavimoor {

namespace {

// "socket" is LuaSocket's own Lua layer over "socket.core", compiled into the host at build time.
int openSocket(lua_State* L) {
    if (luaL_loadbuffer(L, kLuaSocketSource, sizeof(kLuaSocketSource) - 1, "=socket") != LUA_OK) return lua_error(L);
    lua_pushstring(L, "socket");
    lua_call(L, 1, 1);
    return 1;
}

}  // namespace

void OpenLuaSocket(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, openSocket);
    lua_setfield(L, -2, "socket");
    lua_pop(L, 1);
}

}  // namespace tavimoor
