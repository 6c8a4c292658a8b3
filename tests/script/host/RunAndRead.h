#pragma once
// Runs a chunk in a Lua environment and reads back what it left in the global `result`.
#include <lua.hpp>

#include <string>

#include "script/LuaEnv.h"

namespace tavimoor::testing {

// The global `result` after running `chunk`, as text.
inline std::string RunAndRead(LuaEnv& env, const std::string& chunk) {
    env.DoString(chunk, "test");
    lua_getglobal(env.L(), "result");
    std::string text = luaL_tolstring(env.L(), -1, nullptr);
    lua_pop(env.L(), 2);
    return text;
}

}  // namespace tavimoor::testing
