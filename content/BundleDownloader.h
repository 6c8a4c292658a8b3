#pragma once
// Fetches the changed bundles of a content upgrade, publishes counters that scripts poll, and
// reports the end of the upgrade to BundleVersion. Every received bundle is checked against the
// remote manifest's size, CRC and hash and written, flushed to the disk, into the staging folder
// (UpgradeCommit.h) on a few worker threads; BundleVersion::UpgradeVersionComplete then commits
// them into the download directory (<writable>/AssetBundles) together with the manifest. A body
// larger than the manifest says, a transfer slower than the limits' minimum rate, an upgrade longer
// than their deadline, a mismatch, a failed download or a failed write ends the upgrade through
// BundleVersion::UpgradeVersionError, and the running content stays as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/BundleVersion.h"
#include "content/HotUpdate.h"
#include "platform/io/Bundle.h"
#include "platform/io/WebRequest.h"
#include "platform/world/Behaviour.h"
#include "platform/world/Task.h"

namespace tavimoor {

class BundleDownloader : public platform::Behaviour {
public:
    // Bundles come from `location`'s folder, within `limits`.
    BundleDownloader(std::shared_ptr<const hotupdate::Location> location, hotupdate::DownloadLimits limits);
    ~BundleDownloader() override;
    std::string_view typeName() const override { return "BundleDownloader"; }

    static BundleDownloader* Instance() { return instance_; }

    int32_t WaitCompleteCount = 0;
    int32_t TotalCount = 0;
    int64_t TotalSize = 0;
    int64_t DownloadSize = 0;

    const hotupdate::DownloadLimits& Limits() const { return limits_; }

    // Starts one download per bundle whose CRC differs from the local one, and the completion
    // routine, whose first pass runs before this returns.
    void UpgradeVersion(const BundleVersion::VersionDic& serverBundleVersionDic,
                        const BundleVersion::VersionDic& localBundleVersionDic);
    // hash and crc are not used: the address is the folder address and the name. The body may be
    // as large as the manifest in use gives for the bundle; a bundle it gives no size for is not
    // fetched (the request is done with an error at once).
    std::shared_ptr<platform::WebRequest> Download(const std::string& abName, const Hash128& hash = {}, uint32_t crc = 0);
    // A downloaded bundle, opened with the manifest's CRC; nothing when missing, mismatched, or on
    // a platform that reads no bundles.
    std::shared_ptr<platform::Bundle> LoadFromCach(std::string_view abName);
    static void DeleteDownloadFiles();

private:
    struct Pending;
    class StagingPool;
    platform::Task completion(BundleVersion::VersionDic server, std::shared_ptr<std::vector<Pending>> requests);
    void fail(std::vector<Pending>& requests);
    std::shared_ptr<platform::WebRequest> start(const std::string& abName, int64_t size);
    // Empty when the bytes are the bundle the manifest describes, else why not.
    static std::string verify(std::string_view bytes, const BundleVersion::sVersion& expected, uint64_t offset);

    const std::shared_ptr<const hotupdate::Location> location_;
    const hotupdate::DownloadLimits limits_;

    static inline BundleDownloader* instance_ = nullptr;
};

}  // namespace tavimoor
