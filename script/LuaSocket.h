#pragma once
struct lua_State;

namespace tavimoor {
// Makes LuaSocket's "socket.core" and "socket" modules available to `require`.
void OpenLuaSocket(lua_State* L);
}  // namespace tavimoor
