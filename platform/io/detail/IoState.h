#pragma once
// Internal to platform/io: what one run keeps of the I/O layer (device facts, the data folders,
// the loaded packaged resources, the settings store, the bundle cache), in the run's RunContext.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/core/RunContext.h"
#include "platform/io/Assets.h"
#include "platform/io/Device.h"
#include "platform/io/SettingsStore.h"

namespace platform::detail {

struct BundleCacheState {
    std::set<std::string> entries;
    int clearCount = 0;
};

struct IoState {
    DeviceFacts device;
    std::filesystem::path contentPath, resourcesRoot, writablePath, projectPath;
    bool writableCreated = false;
    std::unordered_map<std::string, std::shared_ptr<Asset>> resourceCache;
    std::unique_ptr<SettingsDatabase> settings;
    BundleCacheState bundleCache;
};

// The current run's state; throws std::logic_error when no World exists.
inline IoState& Io() { return RunContext::Get().Slot<IoState>(); }

}  // namespace platform::detail
