#pragma once
// Running Lua text in a test's own state: a chunk's error as text, an expression's truth.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

namespace tavimoor::test {

// Runs a chunk; returns its error message, or "" when it ran.
inline std::string RunChunk(lua_State* L, const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == LUA_OK) return "";
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pop(L, 1);
    return message;
}

// The truth of a Lua expression; a failing expression fails the test.
inline bool IsTrue(lua_State* L, const std::string& expr) {
    EXPECT_EQ(RunChunk(L, "RESULT = (" + expr + ")"), "");
    lua_getglobal(L, "RESULT");
    const bool v = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
}

}  // namespace tavimoor::test
