#include "boot/GameVersion.h"

#include <stdexcept>
#include <utility>

#include "base/Helper.h"
#include "base/SettingsKeys.h"
#include "content/HotUpdate.h"
#include "platform/core/Log.h"
#include "platform/io/Bundle.h"
#include "platform/io/SettingsStore.h"

namespace tavimoor {

GameVersion::GameVersion(std::shared_ptr<hotupdate::Location> location, hotupdate::ManifestChecks checks)
    : location_(std::move(location)), checks_(std::move(checks)) {
    instance_ = this;
}

GameVersion::~GameVersion() {
    if (instance_ == this) instance_ = nullptr;
}

void GameVersion::SetVersion(int32_t version) {
    location_->contentVersion = version;
    platform::SettingsStore::SetInt(keys::kGameVersion, version);
}

bool GameVersion::CheckNeedUpgrade() {
    const std::string address = location_->GameVersionAddress();
    // A forged answer would make the next start drop the downloaded content.
    hotupdate::FetchFailure failure;
    std::optional<hotupdate::SignedFile> file = hotupdate::FetchSigned(address, kMaxVersionFileBytes, checks_, TimeOut,
                                                                       "CheckNeedUpgrade", "the remote version file", failure);
    if (!file) {
        const std::string line = "CheckNeedUpgrade: " + failure.reason;
        if (failure.refused) platform::Log::Error(line);
        else platform::Log::Warning(line);
        return false;
    }
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromMemory(std::move(file->bytes));
    if (!bundle) throw std::runtime_error("CheckNeedUpgrade: " + address + " is not a bundle");
    std::optional<std::string> text = bundle->ReadEntry(kVersionAsset);
    bundle->Unload(true);
    if (!text) throw std::runtime_error("CheckNeedUpgrade: " + address + " has no " + kVersionAsset);
    if (text->empty()) throw std::runtime_error("CheckNeedUpgrade: the content version text is empty");
    // Helper::Parse throws on anything but one decimal integer with white space around it.
    const int32_t remote = Helper::Parse(*text);
    if (remote == Version()) return false;
    platform::SettingsStore::SetString(keys::kUpgradeGameFirstTime, "OK");
    platform::SettingsStore::Save();
    return true;
}

}  // namespace tavimoor
