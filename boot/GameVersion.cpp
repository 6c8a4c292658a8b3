#include "boot/GameVersion.h"

#include <stdexcept>
#include <utility>

#include "base/Helper.h"
#include "base/SettingsKeys.h"
#include "content/HotUpdate.h"
#include "platform/core/Log.h"
#include "platform/io/Bundle.h"
#include "platform/io/SettingsStore.h"
#include "platform/io/WebRequest.h"

namespace tavimoor {

GameVersion::GameVersion(std::shared_ptr<hotupdate::Location> location) : location_(std::move(location)) { instance_ = this; }

GameVersion::~GameVersion() {
    if (instance_ == this) instance_ = nullptr;
}

void GameVersion::SetVersion(int32_t version) {
    location_->contentVersion = version;
    platform::SettingsStore::SetInt(keys::kGameVersion, version);
}

bool GameVersion::CheckNeedUpgrade() {
    const std::string address = location_->GameVersionAddress();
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
