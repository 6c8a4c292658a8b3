#include "boot/GameVersion.h"

#include "platform/SettingsStore.h"

namespace tavimoor {

GameVersion::GameVersion(int32_t buildVersion) : version_(buildVersion) { instance_ = this; }

GameVersion::~GameVersion() {
    if (instance_ == this) instance_ = nullptr;
}

void GameVersion::SetVersion(int32_t version) {
    version_ = version;
    platform::SettingsStore::SetInt("GameVersion", version);
}

}  // namespace tavimoor
