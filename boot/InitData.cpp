/*
 * Hands control to the script host; a LuaManager must exist before this scene starts.
 */
#include "boot/InitData.h"

#include <stdexcept>

#include "script/LuaManager.h"

namespace tavimoor {

void InitData::Start() {
    LuaManager* lua = LuaManager::Instance();
    if (lua == nullptr) throw std::runtime_error("InitData: no LuaManager exists when the scene starts");
    lua->InitAndRun();
}

}  // namespace tavimoor
