#include "content/BundleDownloader.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "content/HotUpdate.h"
#include "platform/Checksums.h"
#include "platform/DataDirs.h"
#include "platform/Log.h"

namespace tavimoor {

namespace fs = std::filesystem;

struct BundleDownloader::Pending {
    std::string name;
    std::shared_ptr<platform::WebRequest> request;
    bool written = false;
};

BundleDownloader::BundleDownloader() { instance_ = this; }

BundleDownloader::~BundleDownloader() {
    if (instance_ == this) instance_ = nullptr;
}

std::shared_ptr<platform::WebRequest> BundleDownloader::Download(const std::string& abName, const Hash128&, uint32_t) {
    const std::string folder = hotupdate::FolderAddress();
    platform::Log::Info("Download URL:" + folder + abName);
    return platform::WebRequest::Get(folder + abName);
}

void BundleDownloader::UpgradeVersion(const BundleVersion::VersionDic& server, const BundleVersion::VersionDic& local) {
    TotalSize = 0;
    DownloadSize = 0;
    // Names become file names in the download directory: one bad name refuses the whole upgrade
    // before anything is fetched.
    for (const auto& [name, remote] : server) {
        const BundleVersion::sVersion* mine = local.find(name);
        if (mine != nullptr && mine->CRC == remote.CRC) continue;
        if (!hotupdate::IsSafeBundleName(name)) {
            platform::Log::Error("UpgradeVersion: the remote manifest names a bundle that is not a plain file name: \"" +
                                 std::string(name) + "\"");
            WaitCompleteCount = 0;
            TotalCount = 0;
            BundleVersion::UpgradeVersionError();
            return;
        }
    }
    auto requests = std::make_shared<std::vector<Pending>>();
    for (const auto& [name, remote] : server) {
        const BundleVersion::sVersion* mine = local.find(name);
        if (mine != nullptr && mine->CRC == remote.CRC) continue;
        requests->push_back({std::string(name), Download(std::string(name), remote.Hash, remote.CRC), false});
        // Sizes come from the remote manifest: the total saturates rather than overflow.
        if (__builtin_add_overflow(TotalSize, remote.Size, &TotalSize))
            TotalSize = remote.Size > 0 ? INT64_MAX : INT64_MIN;
    }
    platform::Log::Info("Upgrade TotalSize:" + std::to_string(TotalSize));
    WaitCompleteCount = static_cast<int32_t>(requests->size());
    TotalCount = WaitCompleteCount;
    StartTask(completion(server, std::move(requests)));
}

std::string BundleDownloader::verify(std::string_view bytes, const BundleVersion::sVersion& expected) {
    const uint64_t offset = hotupdate::BundleOffset().value_or(0);
    if (bytes.size() < offset) return "shorter than its prefix";
    const std::string_view plain = bytes.substr(offset);
    const uint32_t crc = platform::Crc32(plain);
    if (crc != expected.CRC)
        return "CRC " + std::to_string(crc) + " where the manifest says " + std::to_string(expected.CRC);
    const Hash128 hash = platform::ContentHash(plain);
    if (hash != expected.Hash) return "hash " + hash.ToString() + " where the manifest says " + expected.Hash.ToString();
    return {};
}

platform::Task BundleDownloader::completion(BundleVersion::VersionDic server,
                                            std::shared_ptr<std::vector<Pending>> requests) {
    const std::string folder = hotupdate::DownloadDirectory();
    for (;;) {
        platform::WebRequest::PollAll();
        int32_t unfinished = 0;
        bool failed = false;
        for (Pending& d : *requests) {
            if (d.written) continue;
            if (d.request->hasError()) {
                platform::Log::Error("Download of " + d.name + " failed: " + d.request->error());
                failed = true;
                break;
            }
            if (!d.request->isDone()) {
                ++unfinished;
                continue;
            }
            const std::string bytes = d.request->takeBytes();
            d.request.reset();
            if (const std::string why = verify(bytes, *server.find(d.name)); !why.empty()) {
                platform::Log::Error("Download of " + d.name + " refused: " + why);
                failed = true;
                break;
            }
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (const std::string error = hotupdate::WriteFileAtomically(folder + "/" + d.name, bytes, false); !error.empty()) {
                platform::Log::Error("Download of " + d.name + " could not be stored: " + error);
                failed = true;
                break;
            }
            d.written = true;
        }
        if (failed) {
            // Requests still running are aborted with the routine; their data is never written.
            for (Pending& d : *requests)
                if (d.request) d.request->Abort();
            BundleVersion::UpgradeVersionError();
            co_return;
        }
        WaitCompleteCount = unfinished;
        if (unfinished == 0) break;
        co_await platform::NextFrame{};
    }
    BundleVersion::UpgradeVersionComplete(server);
}

std::shared_ptr<platform::Bundle> BundleDownloader::LoadFromCach(std::string_view abName) {
    const std::optional<uint64_t> offset = hotupdate::BundleOffset();
    if (!offset) return nullptr;
    if (!hotupdate::IsSafeBundleName(abName)) {
        platform::Log::Warning("LoadFromCach: not a bundle name: \"" + std::string(abName) + "\"");
        return nullptr;
    }
    const fs::path file = platform::DataDirs::writablePath() / "AssetBundles" / std::string(abName);
    return platform::Bundle::LoadFromFile(file, BundleVersion::GetBundleCRC(abName), *offset);
}

void BundleDownloader::DeleteDownloadFiles() {
    const fs::path folder = platform::DataDirs::writablePath() / "AssetBundles";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
}

}  // namespace tavimoor
