#pragma once
// The content version of this build, and whether the hot-update location has moved on.
#include <cstdint>
#include <memory>

#include "base/RunSettings.h"
#include "content/HotUpdate.h"
#include "platform/world/Component.h"

namespace tavimoor {

class GameVersion : public platform::Component {
public:
    // The version is the location's: the build's at the start. It is not written to the store here.
    // The remote version file is checked like the remote manifest (`checks`: signature, unsigned).
    GameVersion(std::shared_ptr<hotupdate::Location> location, hotupdate::ManifestChecks checks);
    ~GameVersion() override;
    std::string_view typeName() const override { return "GameVersion"; }

    static GameVersion* Instance() { return instance_; }

    int32_t Version() const { return location_->contentVersion; }
    // Also writes "GameVersion" to the settings store; the caller saves.
    void SetVersion(int32_t version);

    float TimeOut = 1.0f;

    // True when the hot-update location holds another content version (then the next start
    // drops the cached content). Time-outs, network and HTTP errors, a file larger than
    // kMaxVersionFileBytes and a missing or wrong signature answer false; a fetched bundle
    // without "Assets/GameVersionInfo.txt" or whose text is not a decimal integer throws.
    bool CheckNeedUpgrade();

    static constexpr const char* kVersionAsset = "Assets/GameVersionInfo.txt";
    // The version bundle holds one short text.
    static constexpr uint64_t kMaxVersionFileBytes = 64 * 1024;

private:
    const std::shared_ptr<hotupdate::Location> location_;
    const hotupdate::ManifestChecks checks_;

    static inline GameVersion* instance_ = nullptr;
};

}  // namespace tavimoor
