#pragma once
// The local bundle version manifest: for every bundle its content hash, CRC, source and size.
// The local copy is "VersionInfo.txt" in the writable data directory; the packaged copy is the text
// asset "Assets/VersionInfo.txt" of the bundle "versioninfo.ab" in the packaged data directory; the
// remote copy is the same bundle at the hot-update location. CheckVersion compares the CRC of the
// bundle "AssetBundles" (the main CRC) with the remote one and starts the download of every
// changed bundle.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "content/HotUpdate.h"
#include "content/ManifestText.h"
#include "platform/core/Hash128.h"
#include "platform/world/Component.h"

namespace tavimoor {

using Hash128 = platform::Hash128;

// A content revision as a manifest bundle or the revision file holds it: a decimal number of 0 or
// more, white space around allowed; nothing for any other text.
std::optional<int32_t> ParseRevision(std::string_view text);

class BundleVersion : public platform::Component {
public:
    using sVersion = BundleVersionEntry;
    using VersionDic = BundleVersionDic;

    // Remote manifests come from `location` and are checked as `checks` says.
    BundleVersion(std::shared_ptr<const hotupdate::Location> location, hotupdate::ManifestChecks checks);
    ~BundleVersion() override;
    std::string_view typeName() const override { return "BundleVersion"; }

    static BundleVersion* Instance() { return instance_; }
    float TimeOut = 1.0f;
    const hotupdate::ManifestChecks& Checks() const { return checks_; }

    // The content revision of the content in use: the packaged one (ManifestChecks), or the
    // revision of the last committed upgrade. A remote manifest of a lower revision than the
    // installed one is refused. It never falls within one content version: the signed manifest of
    // every upgrade is kept (InstalledManifestFile) and its revision counts at every start, even
    // after the local manifest, its revision file or the settings were lost.
    static inline int32_t InstalledRevision = 0;

    static inline VersionDic bundleVersionDic;
    static inline bool UpgradingVersion = false;
    static inline bool IsUpgradeVersionError = false;

    // How the last CheckVersion ended: CheckVersion answers false alike for content that is up to
    // date and for content it could not check, and scripts tell the two apart here.
    enum class eCheckResult : int32_t {
        None = 0,            // no check yet
        UpToDate = 1,        // the remote main CRC is the local one
        UpgradeStarted = 2,  // CheckVersion answered true
        NoManifest = 3,      // no local manifest to compare with (content without bundles)
        Unreachable = 4,     // no answer within TimeOut, or a network or HTTP error
        Refused = 5,         // the remote manifest was refused: unsigned, a bad signature, an older
                             // revision, or damaged (CheckVersion raised the error too)
        Failed = 6,          // the check could not be finished here: the fetched manifest could not
                             // be stored, or the local manifest lacks "AssetBundles"
    };
    static inline eCheckResult LastCheckResult = eCheckResult::None;
    // Why, for NoManifest, Unreachable, Refused and Failed: the reason CheckVersion logged or raised,
    // without its "CheckVersion: "; empty for the others.
    static inline std::string LastCheckReason;

    // Also finishes or drops an interrupted upgrade first, and repairs damaged local state: a local
    // manifest that is not a whole manifest, not a file, or names a downloaded bundle that is
    // missing or of the wrong size is set aside (or dropped) and the packaged manifest is used.
    // Reads the packaged revision of the run's BundleVersion: throws std::logic_error without one.
    static void Init();
    static bool HasBundleVersion() { return !bundleVersionDic.empty(); }
    static uint32_t GetBundleCRC(std::string_view abName);
    static Hash128 GetBundleHash(std::string_view abName);
    static bool IsPackagedData(std::string_view abName);
    // Also drops the revision file beside it and any unfinished upgrade; the kept manifests stay,
    // so the installed revision does not fall.
    static void DeleteVersionInfo();
    // What identifies the packaged bundles: the hash of the packaged manifest, which lists every
    // packaged bundle's CRC and hash, so any change of packed content changes it; "" when the
    // content has no packaged manifest. The local manifest only holds for the packaged content it
    // was made from.
    static std::string PackagedContentId();

    // True when a content upgrade was started. Blocks for at most TimeOut seconds. A remote
    // manifest that cannot be opened, lacks its text or the bundle "AssetBundles" (or a local
    // manifest without it) throws.
    bool CheckVersion();
    static void UpgradeVersionComplete(const VersionDic& serverBundleVersionDic);
    static void UpgradeVersionError();

    // Parses manifest text; with no text, reads the local copy, else the packaged one.
    // Throws ManifestFormatError on a malformed bundle line.
    static VersionDic GetVersionInfo(const std::optional<std::string_view>& data);
    // Writes the local copy atomically; an empty map leaves an existing file untouched.
    static void SaveVersionInfo();
    // The manifest text as SaveVersionInfo writes it (byte-order mark first), with the line break
    // of this platform kind.
    static std::string ToText(const VersionDic& dic);
    static std::string ToText(const VersionDic& dic, std::string_view lineBreak);
    // The CRC of the local entry "AssetBundles"; throws when there is none.
    static uint32_t GetMainCRC();

    static constexpr const char* kFileName = "VersionInfo.txt";
    static constexpr const char* kManifestBundle = "versioninfo.ab";
    static constexpr const char* kManifestAsset = "Assets/VersionInfo.txt";
    static constexpr const char* kMainBundle = "AssetBundles";
    // The revision's text asset in a manifest bundle: a decimal number (absent: 0).
    static constexpr const char* kRevisionAsset = "Assets/ContentRevision.txt";
    // The largest remote manifest bundle and signature accepted.
    static constexpr uint64_t kMaxManifestBytes = 4u << 20;
    static constexpr uint64_t kMaxSignatureBytes = hotupdate::kMaxSignatureBytes;
    static constexpr const char* kHeader = kManifestHeader;
    // <writable>/InstalledManifests/<Version>.ab.signed: the remote manifest bundle of the newest
    // upgrade of that content version, as fetched, with its signature: the signature's length in
    // decimal, a line feed, the signature, then the bundle. Written with the upgrade's commit; no
    // deletion of the host's own touches it.
    static std::string InstalledManifestFile(int32_t contentVersion);

private:
    // The fetched manifest bundle with its signature, or nothing when the fetch failed, timed out
    // or (with a key) the signature is missing or wrong; the reason is logged and recorded.
    std::optional<hotupdate::SignedFile> fetchRemoteManifest();
    // CheckVersion's steps; sets `onError` to what an error it raises means for LastCheckResult.
    bool checkVersion(eCheckResult& onError);
    // Records how the check ended; the reason of Unreachable is logged as a warning, that of
    // Refused and Failed as an error.
    static void conclude(eCheckResult result, std::string reason = {});

    static VersionDic loadAtStart(int32_t packagedRevision);
    // The revision of the kept manifest of `contentVersion`, 0 when there is none; one whose
    // signature does not hold under the build's key, or that is damaged, is logged and counts 0.
    static int32_t installedManifestRevision(int32_t contentVersion, const hotupdate::ManifestChecks& checks);

    const std::shared_ptr<const hotupdate::Location> location_;
    const hotupdate::ManifestChecks checks_;

    static inline BundleVersion* instance_ = nullptr;
    static inline int32_t pendingRevision_ = 0;  // of the upgrade CheckVersion started
    struct PendingManifest {
        int32_t contentVersion = 0;
        hotupdate::SignedFile file;
    };
    static inline std::optional<PendingManifest> pendingManifest_;  // of that upgrade
};

}  // namespace tavimoor
