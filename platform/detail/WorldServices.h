/*
 * Keeps the state that lasts for one run in plain members, so it goes when the struct does.
 * Construction stores the two given paths and derives the resource root; the settings database,
 * physics scene and UI state start as null pointers.
 */
#pragma once
// Internal to the platform layer: the per-run services a World owns.
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/Assets.h"
#include "platform/Device.h"
#include "platform/GestureKit.h"
#include "platform/SettingsStore.h"
#include "platform/SoundKit.h"
#include "platform/World.h"
#include "platform/tween/TweenManager.h"

namespace platform {
// A forward declaration is enough here, because a shared_ptr takes its deleter when the object is
// made.
class PhysicsScene2D;
}

namespace platform::detail {

struct UiState;  // platform/ui/UiState.h

struct BundleCacheState {
    std::set<std::string> entries;
    int clearCount = 0;
};

using AssetLoader = std::function<std::shared_ptr<Asset>(AssetKind, std::string_view)>;

struct WorldServices {
    explicit WorldServices(WorldOptions options)
        : contentPath(std::move(options.contentPath)), writablePath(std::move(options.writablePath)) {
        // Runs just at construction, so a later change of contentPath does not move resourcesRoot.
        // An empty path leaves the root empty instead of giving a relative "resources".
        if (!contentPath.empty()) resourcesRoot = contentPath / "resources";
    }

    // Destroys the database object and leaves the pointer null.
    void resetSettings() { settings.reset(); }

    DeviceFacts device;
    std::filesystem::path contentPath, resourcesRoot, writablePath, projectPath;
    bool writableCreated = false;
    std::unordered_map<std::string, std::shared_ptr<Asset>> resourceCache;
    std::unique_ptr<SettingsDatabase> settings;
    SoundKit sound;
    GestureKit gesture;
    BundleCacheState bundleCache;
    AssetLoader templateAssetLoader;  // unset: Resources::Load
    std::shared_ptr<PhysicsScene2D> physics;  // made by the first 2D body or collider
    std::shared_ptr<tween::TweenManager> tweens = std::make_shared<tween::TweenManager>();
    std::shared_ptr<UiState> ui;              // made on first use (detail::Ui())
};

}  // namespace platform::detail
