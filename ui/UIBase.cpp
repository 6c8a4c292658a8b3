#include "ui/UIBase.h"

#include <stdexcept>

#include "script/LuaManager.h"
#include "script/bind/Runtime.h"

namespace tavimoor {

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
    lua_getfield(L, -1, function);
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
    lua_settop(L, base);  // the module table
}

}  // namespace tavimoor
