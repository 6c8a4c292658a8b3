/*
 * Chooses the source of a text afresh on each lookup and keeps no state here, so the answer
 * follows the script environment.
 */
#include "config/LocalizedText.h"

#include <stdexcept>

#include "config/ConfigManager.h"
#include "platform/io/Device.h"
#include "platform/world/World.h"
#include "script/LuaManager.h"

namespace tavimoor {

bool IsDesignTimePreview() {
    // Without a World there is no device to ask; that is no editor either.
    if (platform::World::Current() == nullptr || !platform::IsEditor(platform::Device::platformKind())) return false;
    const LuaManager* lua = LuaManager::Instance();
    // A manager without an environment still counts as a preview.
    return lua == nullptr || lua->Env() == nullptr;
}

std::string LocalizedText(const std::string& id) {
    if (IsDesignTimePreview()) return ConfigManager::GetTextLanguage(id);
    LuaManager* lua = LuaManager::Instance();
    // Outside the editor the preview test returns false before looking at the manager, so a null
    // one can reach this point.
    if (lua == nullptr || !lua->luaGetTextLanguage)
        throw std::runtime_error("no localized text function is bound (LuaManager.luaGetTextLanguage) for the text " + id);
    return lua->luaGetTextLanguage(id);
}

}  // namespace tavimoor
