// The script host as scripts see it.
#include "script/LuaEnv.h"
#include "script/LuaManager.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterScript(bind::Module& host) {
    host.Class<LuaEnv>("LuaEnv");
    host.Class<LuaManager>("LuaManager")
        .Base<platform::Component>()
        .StaticProperty("Instance", &LuaManager::Instance)
        .StaticFunction("LoadLuaScript", &LuaManager::LoadLuaScript)
        .Function("InitAndRun", &LuaManager::InitAndRun)
        .Function("AfterInitAllCode", &LuaManager::AfterInitAllCode)
        .Function("Restart", &LuaManager::Restart)
        .Property("Env", &LuaManager::Env)
        .Field("luaGetTextLanguage", &LuaManager::luaGetTextLanguage);
}

}  // namespace tavimoor::surface
