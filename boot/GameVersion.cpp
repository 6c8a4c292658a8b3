#include "boot/GameVersion.h"

#include <stdexcept>

#include "base/Helper.h"
#include "base/SettingsKeys.h"
#include "content/HotUpdate.h"
#include "platform/core/Log.h"
#include "platform/io/Bundle.h"
#include "platform/io/SettingsStore.h"
#include "platform/io/WebRequest.h"

namespace tavimoor {

GameVersion::GameVersion(int32_t buildVersion) {
    instance_ = this;
    RunSettings::ContentVersion = buildVersion;
}

GameVersion::~GameVersion() {
    if (instance_ != this) return;
    instance_ = nullptr;
    RunSettings::ContentVersion = 1;
}

void GameVersion::SetVersion(int32_t version) {
    RunSettings::ContentVersion = version;
    platform::SettingsStore::SetInt(keys::kGameVersion, version);
}

bool GameVersion::CheckNeedUpgrade() {
    const std::string address = hotupdate::GameVersionAddress();
    auto request = platform::WebRequest::Get(address);
    if (!hotupdate::WaitForRequests({request.get()}, TimeOut)) {
        platform::Log::Warning("CheckNeedUpgrade: no answer from " + address + " within " + std::to_string(TimeOut) + " s");
        return false;
    }
    if (request->hasError()) {
        platform::Log::Warning("CheckNeedUpgrade: " + address + ": " + request->error());
        return false;
    }
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromMemory(request->takeBytes());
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
