#include "script/LuaSocket.h"

#include <lua.hpp>

#include <cstdio>
#include <exception>

#include "platform/core/SharedLibrary.h"
#include "script/LuaSocketSource.h"

extern "C" int luaopen_socket_core(lua_State* L);

namespace tavimoor {

namespace {

// LuaSocket's C core is Debian's shared library, opened on the first `require "socket.core"`: few
// runs use sockets from scripts. It links no Lua library of its own; its calls of the Lua C API
// bind to the Lua the executable exports.
#define TAVIMOOR_SOCKET_FUNCTIONS(X) X(luaopen_socket_core)

struct SocketLibrary {
    TAVIMOOR_SOCKET_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
};

const SocketLibrary& socketLibrary() {
    static const SocketLibrary table = [] {
        const platform::LibrarySet libraries("socket.core", {"liblua5.3-socket.so.2"});
        SocketLibrary table{};
        TAVIMOOR_SOCKET_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
        return table;
    }();
    return table;
}

int openSocketCore(lua_State* L) {
    lua_CFunction open = nullptr;
    char message[512] = "";
    try {
        open = socketLibrary().luaopen_socket_core;
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    // Raised outside the handler: a Lua error does not return, and must not leave a C++ exception
    // half handled.
    if (open == nullptr) return luaL_error(L, "%s", message);
    return open(L);
}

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
    lua_pushcfunction(L, openSocketCore);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, openSocket);
    lua_setfield(L, -2, "socket");
    lua_pop(L, 1);
}

}  // namespace tavimoor
