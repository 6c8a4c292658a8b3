#pragma once
// A fresh Lua state with the standard libraries and the Host root, plus helpers to run chunks.
#include "script/bind/Module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavimoor::bind::testing {

class LuaTest : public ::testing::Test {
protected:
    LuaTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        host = std::make_unique<Module>(L);
    }
    ~LuaTest() override { Close(); }

    void Close() {
        if (L) lua_close(L);
        L = nullptr;
    }

    // Runs a chunk; "" when it succeeded, else the error message.
    std::string Run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        }
        lua_settop(L, top);
        return error;
    }

    // Evaluates `return <expr>` and gives tostring() of the result ("error: <message>" on error).
    std::string Eval(const std::string& expr) {
        int top = lua_gettop(L);
        std::string code = "return tostring(" + expr + ")";
        std::string out;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            out = std::string("error: ") + lua_tostring(L, -1);
        } else {
            out = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return out;
    }

    lua_State* L;
    std::unique_ptr<Module> host;
};

}  // namespace tavimoor::bind::testing
