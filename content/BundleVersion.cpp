/*
 * Keeps the table of installed bundles, compares it with a signed remote manifest and puts a
 * finished upgrade in place. Init chooses between the local and the packaged manifest and sets
 * InstalledRevision. CheckVersion needs that table; when the remote content differs it hands over
 * to BundleDownloader, which ends in UpgradeVersionComplete or UpgradeVersionError.
 * pendingRevision_ and pendingManifest_ carry the checked release from the check to the commit,
 * and UpgradingVersion is set in between.
 */
#include "content/BundleVersion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/FileHelper.h"
#include "base/Logger.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/HotUpdate.h"
#include "content/UpgradeCommit.h"
#include "platform/core/Log.h"
#include "platform/io/Bundle.h"
#include "platform/io/BundleCache.h"
#include "platform/io/Checksums.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Device.h"
#include "platform/io/WebRequest.h"

namespace tavimoor {

namespace fs = std::filesystem;

BundleVersion::BundleVersion(std::shared_ptr<const hotupdate::Location> location, hotupdate::ManifestChecks checks)
    : location_(std::move(location)), checks_(std::move(checks)) {
    // The instance built last is the one the static methods use.
    instance_ = this;
}

BundleVersion::~BundleVersion() {
    // An older instance that is destroyed after a newer one was built must not unregister the
    // newer one.
    if (instance_ == this) instance_ = nullptr;
}

void BundleVersion::Init() {
    if (instance_ == nullptr) throw std::logic_error("BundleVersion.Init: there is no BundleVersion, whose build knows the packaged revision");
    // Cleared first, so that the table is empty rather than stale if loadAtStart throws, as it
    // does when the manifest cannot be saved.
    bundleVersionDic.clear();
    // An upgrade of this run that is still downloading owns its staging folder.
    if (!UpgradingVersion) UpgradeCommit::RecoverAtStart();
    bundleVersionDic = loadAtStart(instance_->checks_.packagedRevision);
}

uint32_t BundleVersion::GetBundleCRC(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    // An unlisted name gives 0, which a caller cannot tell from a listed CRC of 0. GetMainCRC
    // throws instead.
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

// Manifest and revision go together, since the revision describes that manifest. The table in
// memory stays as it is until the next Init, which then finds no local manifest and takes the
// packaged one.
void BundleVersion::DeleteVersionInfo() {
    FileHelper::DeleteFile(kFileName);
    FileHelper::DeleteFile(UpgradeCommit::kRevisionFile);
    UpgradeCommit::Discard();
}

namespace {

// Damaged local state is moved out of the way, kept for a look, and logged as an error.
void setAside(const char* name, const std::string& why) {
    const fs::path file = FileHelper::FullPath(name);
    const fs::path aside = file.string() + ".corrupt";
    std::error_code ec;
    // One earlier copy at most is kept: it is removed so that the rename finds its target free.
    fs::remove_all(aside, ec);
    fs::rename(file, aside, ec);
    if (ec) {
        platform::Log::Error("BundleVersion: " + file.string() + " " + why + "; it cannot be set aside (" + ec.message() +
                             ") and is removed");
        // Left in place, the same damaged file would be found again at the next start.
        fs::remove_all(file, ec);
        return;
    }
    platform::Log::Error("BundleVersion: " + file.string() + " " + why + "; it is set aside as " + aside.string() +
                         " and the packaged content is used");
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file is not a failure: it gives an empty string, while nothing is returned for a
    // file that cannot be opened or read.
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

// The installed revision next to the local manifest; nothing when the file is there but is no
// number.
std::optional<int32_t> readRevision(int32_t whenMissing) {
    const fs::path file = FileHelper::FullPath(UpgradeCommit::kRevisionFile);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and fails in
    // readFile instead of passing for a missing file.
    if (!fs::exists(fs::symlink_status(file, ec))) return whenMissing;
    const std::optional<std::string> text = readFile(file);
    if (!text) return std::nullopt;
    return ParseRevision(*text);
}

// Why a downloaded bundle that the manifest names cannot be used, or "" when it can.
std::string downloadedBundleProblem(const std::string& name, const BundleVersion::sVersion& v) {
    // The name is checked before it is joined to a path, so a name with folders in it never
    // reaches the file system here.
    if (!hotupdate::IsSafeBundleName(name)) return "is not a plain file name";
    const fs::path file = platform::DataDirs::writablePath() / "AssetBundles" / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "is missing";
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0) return "is empty";
    // A manifest size of 0 means that no size is known, and then any file that is not empty
    // passes. The content is not read here; the CRC is applied when the bundle is opened.
    if (v.Size > 0 && size != static_cast<uintmax_t>(v.Size))
        return "has " + std::to_string(size) + " bytes where the manifest says " + std::to_string(v.Size);
    return {};
}

// Content version 7 gives "7.ab.signed". With one file per content version, a build of another
// content version does not inherit this one's revision.
std::string keptManifestName(int32_t contentVersion) { return std::to_string(contentVersion) + ".ab.signed"; }

std::optional<std::string> packagedManifestText() {
    const fs::path file = platform::DataDirs::packagedDataPath() / BundleVersion::kManifestBundle;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromFile(file, 0, 0);
    if (!bundle) return std::nullopt;
    std::optional<std::string> text = bundle->ReadEntry(BundleVersion::kManifestAsset);
    // The text is a copy of its own, so the bundle can be closed before it is returned.
    bundle->Unload(true);
    return text;
}

std::optional<std::string> readPackagedManifest() {
    platform::Log::Info("GetVersionInfo streamingAssetsPath");
    return packagedManifestText();
}

}  // namespace

// The id is a hash of the packaged manifest's text, so a change to any listed bundle changes it.
// It is "" when there is no readable manifest.
std::string BundleVersion::PackagedContentId() {
    const std::optional<std::string> text = packagedManifestText();
    return text ? platform::ContentHash(*text).ToString() : std::string();
}

// Space around the number is allowed, so "12\n" gives 12. The rest must be digits to the end and
// fit an int32_t: "", "12a", "+5", "-3" and "3000000000" all give nothing.
std::optional<int32_t> ParseRevision(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string BundleVersion::InstalledManifestFile(int32_t contentVersion) {
    return (platform::DataDirs::writablePath() / UpgradeCommit::kKeptManifestFolder / keptManifestName(contentVersion)).string();
}

// Reads the record that UpgradeVersionComplete builds: the signature's length in decimal, a
// newline, the signature, then the manifest bundle's bytes. A missing record gives 0 quietly and
// an unusable one gives 0 with an error in the log, so neither can raise the installed revision.
int32_t BundleVersion::installedManifestRevision(int32_t contentVersion, const hotupdate::ManifestChecks& checks) {
    const std::string file = InstalledManifestFile(contentVersion);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return 0;
    const auto ignored = [&](const std::string& why) {
        platform::Log::Error("BundleVersion: the kept manifest " + file + " " + why + "; its revision does not count");
        return 0;
    };
    // The size is bounded before the file is read into memory; 32 bytes are ample for the length
    // line. A failed file_size returns the largest value and so ends here as well.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxManifestBytes + kMaxSignatureBytes + 32)
        return ignored("is not a manifest file");
    const std::optional<std::string> record = readFile(file);
    const size_t eol = record ? record->find('\n') : std::string::npos;
    size_t signatureSize = 0;
    // An unreadable file also arrives with eol at npos, so this test must stay first to guard the
    // uses of record. With "64\n" in front, eol is 2, the signature starts at 3 and the bundle at
    // 67. Comparing with what is left after the newline avoids adding to a length that could be
    // huge.
    if (eol == std::string::npos ||
        std::from_chars(record->data(), record->data() + eol, signatureSize).ptr != record->data() + eol ||
        signatureSize > record->size() - eol - 1)
        return ignored("is damaged");
    const std::string_view signature = std::string_view(*record).substr(eol + 1, signatureSize);
    const std::string_view bytes = std::string_view(*record).substr(eol + 1 + signatureSize);
    // The signature is checked before the bytes are parsed as a bundle.
    if (!hotupdate::SignatureHolds(checks, bytes, signature)) return ignored("is not signed with this build's key");
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromMemory(std::string(bytes));
    if (!bundle) return ignored("is damaged");
    const std::optional<std::string> text = bundle->ReadEntry(kRevisionAsset);
    bundle->Unload(true);
    // A manifest without the revision entry counts as revision 0; an entry that is no number makes
    // the record unusable.
    const std::optional<int32_t> revision = text ? ParseRevision(*text) : std::optional<int32_t>(0);
    return revision ? *revision : ignored("holds no revision number");
}

// A local manifest has to pass each test below to be used. The first failure leaves dic empty, and
// control falls through to the packaged manifest at the end.
BundleVersion::VersionDic BundleVersion::loadAtStart(int32_t packagedRevision) {
    // What an upgrade of this content version installed counts whatever became of the local files.
    const int32_t keptRevision = installedManifestRevision(instance_->location_->contentVersion, instance_->checks_);
    const fs::path local = FileHelper::FullPath(kFileName);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(local, ec))) {
        std::optional<VersionDic> dic;
        std::optional<std::string> bytes;
        if (!fs::is_regular_file(local, ec)) {
            setAside(kFileName, "is not a file");
        } else if (platform::Log::Info("GetVersionInfo persistentDataPath:" + local.string()); !(bytes = readFile(local))) {
            setAside(kFileName, "cannot be read");
        } else if (!IsWholeManifestText(*bytes) || bytes->find('\n') + 1 == bytes->size()) {
            // SaveVersionInfo never writes a manifest without bundles either.
            setAside(kFileName, "is not a whole bundle manifest (cut short or damaged)");
        } else {
            try {
                dic = ParseManifestText(*bytes);
            } catch (const ManifestFormatError& e) {
                setAside(kFileName, std::string("is damaged: ") + e.what());
            }
        }
        std::optional<int32_t> revision;
        // A missing revision file means the packaged revision. An unreadable one takes the
        // manifest down with it, because content of unknown revision could not be compared with a
        // remote one.
        if (dic && !(revision = readRevision(packagedRevision))) {
            setAside(UpgradeCommit::kRevisionFile, "holds no revision number");
            setAside(kFileName, "belongs to that revision");
            dic.reset();
        }
        if (dic) {
            // Just the downloaded bundles are checked. One bad file drops the whole local content,
            // since a mix of old and new bundles would match no manifest.
            for (const auto& [name, v] : *dic) {
                if (v.bLoadFromPackaged) continue;
                if (const std::string problem = downloadedBundleProblem(std::string(name), v); !problem.empty()) {
                    platform::Log::Error("BundleVersion: the downloaded bundle " + std::string(name) + " " + problem +
                                         "; the packaged content is used and the next check downloads again");
                    // The manifest goes before the files, so an interruption between the two calls
                    // does not leave a manifest that names deleted bundles.
                    DeleteVersionInfo();
                    BundleDownloader::DeleteDownloadFiles();
                    dic.reset();
                    // The reset destroyed the table this loop walks over, so the loop must end at
                    // once.
                    break;
                }
            }
        }
        if (dic) {
            // The higher number wins: with 5 in the revision file and 7 in the kept manifest,
            // revision 6 is refused later.
            InstalledRevision = std::max(*revision, keptRevision);
            // An unchanged manifest is not written again.
            if (ToText(*dic) != *bytes) {
                // SaveVersionInfo writes the shared table, so the result passes through it and is
                // moved out again for Init to assign.
                bundleVersionDic = std::move(*dic);
                SaveVersionInfo();
                return std::move(bundleVersionDic);
            }
            return std::move(*dic);
        }
    }
    // The revision belonged to a local manifest that is not used. Without the file, the next start
    // reads the saved copy of the packaged manifest with the packaged revision.
    FileHelper::DeleteFile(UpgradeCommit::kRevisionFile);
    InstalledRevision = std::max(packagedRevision, keptRevision);
    VersionDic dic;
    if (std::optional<std::string> text = readPackagedManifest()) {
        if (!IsWholeManifestText(*text)) {
            platform::Log::Error("BundleVersion: the packaged manifest is not a whole bundle manifest; no bundles are used");
        } else {
            try {
                dic = ParseManifestText(*text);
            } catch (const ManifestFormatError& e) {
                platform::Log::Error(std::string("BundleVersion: the packaged manifest is damaged: ") + e.what() +
                                     "; no bundles are used");
            }
        }
    }
    bundleVersionDic = std::move(dic);
    // With an empty table nothing is written, and a later CheckVersion ends with NoManifest.
    SaveVersionInfo();
    return std::move(bundleVersionDic);
}

// Given data is parsed as it is; otherwise the local file is read, then the packaged manifest, and
// with neither the result is empty. InstalledRevision and the shared table are not touched.
BundleVersion::VersionDic BundleVersion::GetVersionInfo(const std::optional<std::string_view>& data) {
    VersionDic dic;
    // Declared out here because body is a view into it and is parsed after the branch has ended.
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

// Line ends follow the platform. loadAtStart compares this text with the file's bytes, so a local
// manifest with other line ends is written again.
std::string BundleVersion::ToText(const VersionDic& dic) {
    const platform::PlatformKind kind = platform::Device::platformKind();
    const bool windows = kind == platform::PlatformKind::WindowsPlayer || kind == platform::PlatformKind::EditorWindows;
    return ToText(dic, windows ? "\r\n" : "\n");
}

void BundleVersion::SaveVersionInfo() {
    // An empty table does not overwrite a manifest that is already on disk.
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

std::optional<hotupdate::SignedFile> BundleVersion::fetchRemoteManifest() {
    hotupdate::FetchFailure failure;
    std::optional<hotupdate::SignedFile> fetched = hotupdate::FetchSigned(
        location_->ManifestAddress(), kMaxManifestBytes, checks_, TimeOut, "CheckVersion", "the remote manifest", failure);
    // The failure is recorded here, so the caller just clears UpgradingVersion and returns.
    if (!fetched) conclude(failure.refused ? eCheckResult::Refused : eCheckResult::Unreachable, failure.reason);
    return fetched;
}

// Unreachable is logged as a warning, Refused and Failed as errors. Other results are recorded
// without a log line, NoManifest's reason included.
void BundleVersion::conclude(eCheckResult result, std::string reason) {
    if (!reason.empty()) {
        const std::string line = "CheckVersion: " + reason;
        if (result == eCheckResult::Unreachable) platform::Log::Warning(line);
        else if (result == eCheckResult::Refused || result == eCheckResult::Failed) platform::Log::Error(line);
    }
    LastCheckResult = result;
    LastCheckReason = std::move(reason);
}

bool BundleVersion::CheckVersion() {
    // checkVersion changes this through the reference. Up to the point where the remote manifest
    // has been read and understood, an exception counts as Refused; after that it counts as
    // Failed.
    eCheckResult onError = eCheckResult::Refused;
    try {
        return checkVersion(onError);
    } catch (const std::exception& e) {
        // Raised to the script as it is; recorded without logging it a second time.
        std::string_view reason = e.what();
        // conclude adds this prefix to the log line and not to LastCheckReason, so it is taken off
        // here to keep the two ways of recording alike.
        if (reason.starts_with("CheckVersion: ")) reason.remove_prefix(std::string_view("CheckVersion: ").size());
        LastCheckResult = onError;
        LastCheckReason = reason;
        throw;
    }
}

bool BundleVersion::checkVersion(eCheckResult& onError) {
    if (bundleVersionDic.empty()) {
        UpgradingVersion = false;
        conclude(eCheckResult::NoManifest, "there is no local bundle manifest to compare with");
        return false;
    }
    std::optional<hotupdate::SignedFile> fetched = fetchRemoteManifest();
    if (!fetched) {
        UpgradingVersion = false;
        return false;
    }
    // Points into fetched and must not be used after fetched is moved into pendingManifest_ below.
    const std::string* bytes = &fetched->bytes;

    // Read from memory first: a manifest that is refused is not stored.
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::LoadFromMemory(*bytes);
    if (!bundle) throw std::runtime_error("CheckVersion: the remote manifest " + location_->ManifestAddress() + " is not a bundle");
    std::optional<std::string> text = bundle->ReadEntry(kManifestAsset);
    std::optional<std::string> revisionText = bundle->ReadEntry(kRevisionAsset);
    bundle->Unload(true);
    if (!text) throw std::runtime_error(std::string("CheckVersion: the remote manifest has no text asset ") + kManifestAsset);
    if (!IsWholeManifestText(*text))
        throw ManifestFormatError("CheckVersion: the remote manifest is not a whole bundle manifest (cut short or damaged)");
    VersionDic server = ParseManifestText(*text);
    // A remote manifest without a revision entry counts as 0 and is refused below as soon as a
    // higher revision is installed.
    const std::optional<int32_t> revision = revisionText ? ParseRevision(*revisionText) : std::optional<int32_t>(0);
    if (!revision) throw ManifestFormatError(std::string("CheckVersion: the remote ") + kRevisionAsset + " is not a revision number");

    const sVersion* remoteMain = server.find(kMainBundle);
    if (remoteMain == nullptr) throw std::runtime_error("CheckVersion: the remote manifest has no entry \"AssetBundles\"");
    onError = eCheckResult::Failed;
    const uint32_t localMain = GetMainCRC();
    // An equal revision goes on to the CRC comparison: with 5 installed, 4 is refused and 5
    // passes.
    if (*revision < InstalledRevision) {
        conclude(eCheckResult::Refused, "the remote content is revision " + std::to_string(*revision) +
                                            ", older than the installed revision " + std::to_string(InstalledRevision) +
                                            "; it is refused");
        UpgradingVersion = false;
        return false;
    }

    const std::string folder = hotupdate::DownloadDirectory();
    const std::string file = folder + "/" + kManifestBundle;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Stored once the content is accepted, even if it then proves up to date. A folder that could
    // not be created shows up as this write's error.
    if (const std::string error = hotupdate::WriteFileAtomically(file, *bytes, false); !error.empty()) {
        conclude(eCheckResult::Failed, error);
        UpgradingVersion = false;
        return false;
    }

    // The main bundle's CRC stands for the whole content: a difference in another bundle alone
    // starts no upgrade.
    UpgradingVersion = remoteMain->CRC != localMain;
    if (!UpgradingVersion) {
        conclude(eCheckResult::UpToDate);
        return false;
    }

    Logger::Log("UpgradeVersionStart");
    IsUpgradeVersionError = false;
    BundleDownloader* downloader = BundleDownloader::Instance();
    if (downloader == nullptr) throw std::runtime_error("CheckVersion: there is no BundleDownloader");
    // The pending values and the result must be set before UpgradeVersion, whose completion
    // routine makes its first pass before the call returns. The upgrade may already have ended by
    // then, and a later assignment would overwrite its outcome.
    pendingRevision_ = *revision;
    pendingManifest_ = {location_->contentVersion, std::move(*fetched)};
    conclude(eCheckResult::UpgradeStarted);
    downloader->UpgradeVersion(server, bundleVersionDic);
    return true;
}

void BundleVersion::UpgradeVersionComplete(const VersionDic& server) {
    std::vector<std::string> changed;
    for (const auto& [name, remote] : server) {
        const sVersion* local = bundleVersionDic.find(name);
        if (local == nullptr || local->CRC != remote.CRC) changed.emplace_back(name);
    }
    if (!changed.empty()) {
        // The new manifest takes the remote sizes: they are what the downloaded files hold, and what
        // the next start checks them against.
        VersionDic next;
        // Starting from the local table keeps the unchanged entries with their packaged flag, and
        // also the bundles that the server no longer lists.
        for (const auto& [name, v] : bundleVersionDic) next.insert(name, v);
        for (const std::string& name : changed) {
            const sVersion& remote = *server.find(name);
            // The false clears the packaged flag, so BundleLoader opens this bundle from the
            // download directory from now on.
            const sVersion updated{remote.Hash, remote.CRC, false, remote.Size};
            if (sVersion* local = next.find(name)) *local = updated;
            else next.insert(name, updated);
        }
        const int32_t revision = std::max(pendingRevision_, InstalledRevision);
        // The signed manifest is kept with the commit: from then on no lost or damaged local file
        // can let an older release in.
        std::string keptName, kept;
        if (pendingManifest_) {
            keptName = keptManifestName(pendingManifest_->contentVersion);
            // installedManifestRevision parses this layout, so the two must change together.
            kept = std::to_string(pendingManifest_->file.signature.size()) + "\n" + pendingManifest_->file.signature +
                   pendingManifest_->file.bytes;
        }
        // The files are committed before anything in memory changes. If that fails, the table and
        // InstalledRevision still describe the running content.
        if (const std::string error = UpgradeCommit::Commit(changed, ToText(next), revision, keptName, kept); !error.empty()) {
            platform::Log::Error("UpgradeVersionComplete: the upgrade cannot be committed: " + error);
            UpgradeVersionError();
            return;
        }
        for (const std::string& name : changed) {
            // The cache entry is found by the old hash, so this must run before the table is
            // replaced below. A bundle new to this content has no old entry to clear.
            const sVersion* old = bundleVersionDic.find(name);
            if (old != nullptr && name != kMainBundle) platform::BundleCache::Clear(name, old->Hash.ToString());
        }
        bundleVersionDic = std::move(next);
        InstalledRevision = revision;
    }
    UpgradingVersion = false;
    pendingManifest_.reset();
    platform::Log::Info("UpgradeVersionComplete");
    // Comes last because it opens the bundles by the new table. It also runs when nothing had
    // changed, and it destroys the assets loaded so far.
    BundleLoader::Init();
}

// The table and InstalledRevision stay as they were. pendingRevision_ needs no reset, as the next
// check sets it before it starts an upgrade; the error flag stays up until then.
void BundleVersion::UpgradeVersionError() {
    pendingManifest_.reset();
    IsUpgradeVersionError = true;
    UpgradingVersion = false;
    platform::Log::Info("UpgradeVersionFailed");
}

}  // namespace tavimoor
