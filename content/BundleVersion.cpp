#include "content/BundleVersion.h"

#include <filesystem>
#include <vector>

#include "base/FileHelper.h"
#include "base/Logger.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/HotUpdate.h"
#include "platform/Bundle.h"
#include "platform/BundleCache.h"
#include "platform/Checksums.h"
#include "platform/DataDirs.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/WebRequest.h"

namespace tavimoor {

namespace fs = std::filesystem;

BundleVersion::BundleVersion() { instance_ = this; }

BundleVersion::~BundleVersion() {
    if (instance_ == this) instance_ = nullptr;
}

void BundleVersion::Init() {
    bundleVersionDic.clear();
    bundleVersionDic = GetVersionInfo(std::nullopt);
    SaveVersionInfo();
}

uint32_t BundleVersion::GetBundleCRC(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->CRC : 0;
}

Hash128 BundleVersion::GetBundleHash(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->Hash : Hash128{};
}

bool BundleVersion::IsPackagedData(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->bLoadFromPackaged : false;
}

void BundleVersion::DeleteVersionInfo() { FileHelper::DeleteFile(kFileName); }

namespace {

std::optional<std::string> readPackagedManifest() {
    platform::Log::Info("GetVersionInfo streamingAssetsPath");
    const fs::path file = platform::DataDirs::packagedDataPath() / BundleVersion::kManifestBundle;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromFile(file, 0, 0);
    if (!bundle) return std::nullopt;
    std::optional<std::string> text = bundle->ReadEntry(BundleVersion::kManifestAsset);
    bundle->Unload(true);
    return text;
}

}  // namespace

BundleVersion::VersionDic BundleVersion::GetVersionInfo(const std::optional<std::string_view>& data) {
    VersionDic dic;
    std::optional<std::string> owned;
    std::string_view body;
    if (data) {
        body = *data;
    } else {
        if (FileHelper::HasFile(kFileName)) {
            platform::Log::Info("GetVersionInfo persistentDataPath:" + FileHelper::FullPath(kFileName));
            owned = FileHelper::ReadFile(kFileName);
        } else {
            owned = readPackagedManifest();
            if (!owned) return dic;
        }
        body = *owned;
    }
    return ParseManifestText(body);
}

std::string BundleVersion::ToText(const VersionDic& dic, std::string_view eol) { return ManifestText(dic, eol); }

std::string BundleVersion::ToText(const VersionDic& dic) {
    const platform::PlatformKind kind = platform::Device::platformKind();
    const bool windows = kind == platform::PlatformKind::WindowsPlayer || kind == platform::PlatformKind::EditorWindows;
    return ToText(dic, windows ? "\r\n" : "\n");
}

void BundleVersion::SaveVersionInfo() {
    if (bundleVersionDic.empty()) {
        Logger::Log("BundleVersion.SaveVersionInfo bundleVersionDic is empty!");
        return;
    }
    const std::string error = hotupdate::WriteFileAtomically(FileHelper::FullPath(kFileName), ToText(bundleVersionDic), true);
    if (!error.empty()) throw std::runtime_error("BundleVersion.SaveVersionInfo: " + error);
}

uint32_t BundleVersion::GetMainCRC() {
    const sVersion* v = bundleVersionDic.find(kMainBundle);
    if (v == nullptr) throw std::runtime_error("BundleVersion: the local manifest has no entry \"AssetBundles\"");
    return v->CRC;
}

std::optional<std::string> BundleVersion::fetchRemoteManifest() {
    const std::string address = hotupdate::ManifestAddress();
    std::optional<std::string> key;
    if (!HotUpdatePublicKey.empty()) {
        key = platform::ParseHexKey32(HotUpdatePublicKey);
        if (!key) {
            platform::Log::Error("CheckVersion: HotUpdatePublicKey is not 64 hexadecimal digits; the remote manifest is refused");
            return std::nullopt;
        }
    } else if (!warnedUnsigned_) {
        warnedUnsigned_ = true;
        platform::Log::Warning("CheckVersion: no HotUpdatePublicKey is set, the remote manifest is accepted without a signature");
    }

    auto manifest = platform::WebRequest::Get(address);
    std::shared_ptr<platform::WebRequest> signature;
    if (key) signature = platform::WebRequest::Get(address + ".sig");
    if (!hotupdate::WaitForRequests({manifest.get(), signature.get()}, TimeOut)) {
        platform::Log::Warning("CheckVersion: no answer from " + address + " within " + std::to_string(TimeOut) + " s");
        return std::nullopt;
    }
    if (manifest->hasError()) {
        platform::Log::Warning("CheckVersion: " + address + ": " + manifest->error());
        return std::nullopt;
    }
    if (key) {
        if (signature->hasError()) {
            platform::Log::Error("CheckVersion: the remote manifest has no signature (" + signature->url() + ": " +
                                 signature->error() + "); it is refused");
            return std::nullopt;
        }
        if (!platform::VerifyEd25519(*key, manifest->bytes(), signature->bytes())) {
            platform::Log::Error("CheckVersion: the signature of the remote manifest " + address + " is not valid; it is refused");
            return std::nullopt;
        }
    }
    return manifest->takeBytes();
}

bool BundleVersion::CheckVersion() {
    if (bundleVersionDic.empty()) {
        UpgradingVersion = false;
        return false;
    }
    std::optional<std::string> bytes = fetchRemoteManifest();
    if (!bytes) {
        UpgradingVersion = false;
        return false;
    }

    const std::string folder = hotupdate::DownloadDirectory();
    const std::string file = folder + "/" + kManifestBundle;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (const std::string error = hotupdate::WriteFileAtomically(file, *bytes, false); !error.empty()) {
        platform::Log::Error("CheckVersion: " + error);
        UpgradingVersion = false;
        return false;
    }

    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromFile(file, 0, 0);
    if (!bundle) throw std::runtime_error("CheckVersion: the remote manifest " + file + " is not a bundle");
    std::optional<std::string> text = bundle->ReadEntry(kManifestAsset);
    bundle->Unload(true);
    if (!text) throw std::runtime_error(std::string("CheckVersion: the remote manifest has no text asset ") + kManifestAsset);
    VersionDic server = GetVersionInfo(*text);

    const sVersion* remoteMain = server.find(kMainBundle);
    if (remoteMain == nullptr) throw std::runtime_error("CheckVersion: the remote manifest has no entry \"AssetBundles\"");
    UpgradingVersion = remoteMain->CRC != GetMainCRC();
    if (!UpgradingVersion) return false;

    Logger::Log("UpgradeVersionStart");
    IsUpgradeVersionError = false;
    BundleDownloader* downloader = BundleDownloader::Instance();
    if (downloader == nullptr) throw std::runtime_error("CheckVersion: there is no BundleDownloader");
    downloader->UpgradeVersion(server, bundleVersionDic);
    return true;
}

void BundleVersion::UpgradeVersionComplete(const VersionDic& server) {
    std::vector<std::string> changed;
    for (const auto& [name, remote] : server) {
        const sVersion* local = bundleVersionDic.find(name);
        if (local == nullptr || local->CRC != remote.CRC) changed.emplace_back(name);
    }
    for (const std::string& name : changed) {
        const sVersion& remote = *server.find(name);
        if (sVersion* local = bundleVersionDic.find(name)) {
            if (name != kMainBundle) platform::BundleCache::Clear(name, local->Hash.ToString());
            *local = sVersion{remote.Hash, remote.CRC, false, local->Size};
        } else {
            bundleVersionDic.insert(name, sVersion{remote.Hash, remote.CRC, false, 0});
        }
    }
    SaveVersionInfo();
    UpgradingVersion = false;
    platform::Log::Info("UpgradeVersionComplete");
    BundleLoader::Init();
}

void BundleVersion::UpgradeVersionError() {
    IsUpgradeVersionError = true;
    UpgradingVersion = false;
    platform::Log::Info("UpgradeVersionFailed");
}

}  // namespace tavimoor
