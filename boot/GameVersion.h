#pragma once
// The content version of this build, and whether the hot-update location has moved on.
#include <cstdint>

#include "base/RunSettings.h"
#include "platform/world/Component.h"

namespace tavimoor {

class GameVersion : public platform::Component {
public:
    // The build's content version is the initial value; it is not written to the store here.
    explicit GameVersion(int32_t buildVersion = 1);
    ~GameVersion() override;
    std::string_view typeName() const override { return "GameVersion"; }

    static GameVersion* Instance() { return instance_; }

    // The version lives in RunSettings, where the hot-update addresses read it.
    int32_t Version() const { return RunSettings::ContentVersion; }
    // Also writes "GameVersion" to the settings store; the caller saves.
    void SetVersion(int32_t version);

    float TimeOut = 1.0f;

    // True when the hot-update location holds another content version (then the next start
    // drops the cached content). Time-outs, network and HTTP errors answer false; a fetched bundle
    // without "Assets/GameVersionInfo.txt" or whose text is not a decimal integer throws.
    bool CheckNeedUpgrade();

    static constexpr const char* kVersionAsset = "Assets/GameVersionInfo.txt";

private:
    static inline GameVersion* instance_ = nullptr;
};

}  // namespace tavimoor
