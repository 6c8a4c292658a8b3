#include "ui/UIBase.h"

#include <stdexcept>

#include "script/LuaManager.h"
#include "script/bind/Runtime.h"

namespace tavimoor {

namespace {

// t[k] as script code reads it; arguments t, k.
int readField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

void UIBase::Init() { callScript("Init"); }

void UIBase::Clean() { callScript("Clean"); }

void UIBase::callScript(const char* function) {
    if (luaScript.empty()) return;
    LuaManager* manager = LuaManager::Instance();
    lua_State* L = manager != nullptr ? manager->state() : nullptr;
    if (L == nullptr) throw std::runtime_error("UIBase." + std::string(function) + ": no script environment for " + luaScript);
    TAVIMOOR_STACK_CHECK(L, 0);
    int base = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, luaScript.c_str());
    bind::detail::ProtectedCall(L, base, 1, 1);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, base);
        throw std::runtime_error("UIBase: module " + luaScript + " does not return a table");
    }
    // Read in protection: a module table's __index may raise, and a Lua error must not unwind
    // through this C++ frame.
    lua_pushcfunction(L, &readField);
    lua_insert(L, -2);
    lua_pushstring(L, function);
    bind::detail::ProtectedCall(L, base, 2, 1);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, base);
        return;  // the script does not override this one
    }
    try {
        bind::PushRaw(L, this);
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
    bind::detail::ProtectedCall(L, base, 1, 0);
}

}  // namespace tavimoor
