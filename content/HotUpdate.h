#pragma once
// Where the hot-update location is and how bundle files are read on this platform kind: the rules
// that the manifest, the downloader, the bundle loader and GameVersion share; and the build
// settings of content delivery.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io/WebRequest.h"

namespace tavimoor::hotupdate {

// Where this run's remote content is. It starts as the build has it (HotUpdateURL, or run
// --hot-update; bUseEditorHotUpdateTest; Version); scripts may move the address
// (GameMain.HotUpdateURL) and the version check the version (GameVersion.Version). One per run,
// shared by the boot objects that change it and the content objects that make addresses from it.
struct Location {
    std::string url;
    bool editorHotUpdateTest = false;
    int32_t contentVersion = 1;

    // The folder of the current content version and platform, ending in "/"; "" on other
    // platforms. In the authoring editor on Windows without the hot-update test it is a file://
    // address of the local build output next to the project's data folder.
    std::string FolderAddress() const;
    // FolderAddress() + "versioninfo.ab", or "" where there is no folder.
    std::string ManifestAddress() const;
    // The content version bundle next to the version folders, or "".
    std::string GameVersionAddress() const;
};

// What the manifest checks remote content against (HotUpdatePublicKey, AllowUnsignedHotUpdate,
// Revision).
struct ManifestChecks {
    // Ed25519 public key (64 hexadecimal digits) of the hot-update manifest. Empty: unsigned
    // manifests are refused, except in the authoring editor and with allowUnsigned (then accepted
    // with a warning, once per process).
    std::string publicKey;
    bool allowUnsigned = false;
    // The content revision of the packaged content.
    int32_t packagedRevision = 0;
};

// How slow and how long an upgrade's downloads may be, and how many connections they share
// (HotUpdateMinBytesPerSecond, HotUpdateMinRateSeconds, HotUpdateDeadlineSeconds,
// HotUpdateMaxConnectionsPerHost).
struct DownloadLimits {
    long minBytesPerSecond = 1024;
    long minRateSeconds = 30;
    double deadlineSeconds = 1800;
    // Every download starts at once, and at most this many of them have a connection at a time.
    long maxConnectionsPerHost = platform::WebRequest::kDefaultMaxConnectionsPerHost;
};

// The project's data folder in the authoring editor: <project>/Assets, or, for runs without a
// project, <content>/hotupdate/Assets so that the packed hot-update folder is the build output.
std::string ProjectDataFolder();

// The byte offset at which bundle files are opened on this platform (the open content's scrambling
// prefix wherever content is read in the device form: RunSettings::ReadsScrambledContent), or
// nothing where bundles are not read at all (otherwise the editor on macOS and other platforms).
std::optional<uint64_t> BundleOffset();

// A bundle name is used as a file name in the data directories: it must be one plain name, not a
// path. Rejects "", ".", names containing "..", '/', '\\', ':' (a drive) or NUL.
bool IsSafeBundleName(std::string_view name);

// The download directory: <writable>/AssetBundles.
std::string DownloadDirectory();

// Writes bytes to `path` through a temporary file in the same folder renamed into place, so a kill
// at any moment leaves the old or the new file. `durable` also flushes the data to the disk before
// the rename and the folder after it (for the manifest and the commit record, which a power loss
// must not leave empty or lose). Answers an error text, empty on success.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool durable);

// Fetches a remote file of the hot-update location within `timeout` seconds and at most
// `maxBytes`, with its signature (address + ".sig") when `checks` has a key. Without a key the
// content is unsigned: refused on device platforms unless allowUnsigned, accepted otherwise with a
// warning (once per process, prefixed by `who`). Answers the file, or nothing with `failure` set
// when the fetch failed, timed out, grew past its cap, or was refused; `what` names the file in the
// reason ("the remote manifest"). Nothing else is logged: the caller reports the failure.
struct SignedFile {
    std::string bytes;
    std::string signature;  // empty without a key
};
struct FetchFailure {
    bool refused = false;  // the content was refused (no key, no or a wrong signature); else unreachable
    std::string reason;
};
std::optional<SignedFile> FetchSigned(const std::string& address, uint64_t maxBytes, const ManifestChecks& checks,
                                      float timeout, std::string_view who, std::string_view what, FetchFailure& failure);
// Whether `bytes` come with a valid `signature` under checks' key; true without a key.
bool SignatureHolds(const ManifestChecks& checks, std::string_view bytes, std::string_view signature);

// The largest signature accepted beside a signed file.
inline constexpr uint64_t kMaxSignatureBytes = 1024;

// Polls the requests (null ones ignored) until all are done, blocking the calling thread; false,
// with every request aborted, once `timeout` seconds have passed. The wall clock measures the wait:
// the main thread is blocked, so a simulated frame clock would never move.
bool WaitForRequests(std::initializer_list<platform::WebRequest*> requests, float timeout);

}  // namespace tavimoor::hotupdate

namespace tavimoor {

// What content delivery reads of build.json; the executable hands each part to the objects that
// read it as it makes them.
struct HotUpdateSettings {
    hotupdate::Location location;
    hotupdate::ManifestChecks manifest;
    hotupdate::DownloadLimits download;
};

}  // namespace tavimoor
