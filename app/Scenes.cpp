#include "app/Scenes.h"

#include <memory>

#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "boot/InitData.h"
#include "config/ConfigManager.h"
#include "content/AtlasLoader.h"
#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/GameObject.h"
#include "platform/world/SceneManager.h"
#include "script/LuaManager.h"
#include "services/ServiceProviders.h"

namespace tavimoor::app {

void RegisterScenes(const ModuleSettings& modules) {
    // The singletons GameMain needs exist before it starts: they are added to the same object
    // first, and GameMain's start steps run in the first frame after every component was created.
    platform::SceneManager::RegisterBuiltinScene(kFirstScene, [modules] {
        // The log capture comes first, so that it sees everything the boot writes.
        CreateServiceObjects(modules.services, ServiceProviders::Simulated(SimulatedAdModeFromEnvironment(SimulatedAdMode::Fill)));
        // The UI root and the built-in scene transition come with GameMain's start steps, once the
        // bundles the root's template may be in can be read.
        // One location for the run: the scripts move it through GameMain and GameVersion, and the
        // manifest and the downloader make their addresses from it.
        const auto location = std::make_shared<hotupdate::Location>(modules.hotUpdate.location);
        auto main = platform::GameObject::Create("GameMain");
        main->AddComponent<GameVersion>(location, modules.hotUpdate.manifest);
        main->AddComponent<BundleVersion>(location, modules.hotUpdate.manifest);
        main->AddComponent<BundleDownloader>(location, modules.hotUpdate.download);
        main->AddComponent<AtlasLoader>();
        main->AddComponent<LuaManager>(modules.script);
        main->AddComponent<ConfigManager>();
        main->AddComponent<GameMain>(location);
    });
    // Content may bring its own InitData scene (with its first window); the component is named there.
    if (!platform::ComponentRegistry::IsRegistered("InitData"))
        platform::ComponentRegistry::Register("InitData", [] { return std::make_shared<InitData>(); });
    platform::SceneManager::RegisterBuiltinScene("InitData", [] {
        platform::GameObject::Create("InitData")->AddComponent<InitData>();
    });
    platform::SceneManager::RegisterBuiltinScene("Empty", [] {});
}

}  // namespace tavimoor::app
