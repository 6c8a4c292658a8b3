/*
 * Turns the location's url, content version and platform kind into addresses, fetches files from
 * them with a detached signature, and replaces local files in one step. FetchSigned settles the
 * key policy before any traffic, starts the file and signature requests together, lets
 * WaitForRequests drive both under one timeout, and only then verifies the received bytes. An
 * empty address from the Location methods travels on to FetchSigned, which reports it as
 * unreachable rather than refused. The functions keep no state between calls except a
 * once-per-process warning flag.
 */
#include "content/HotUpdate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/RunSettings.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/io/Checksums.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Device.h"
#include "platform/io/WebRequest.h"

namespace tavimoor::hotupdate {

namespace fs = std::filesystem;
using platform::PlatformKind;

namespace {

// "file:///" followed by an absolute POSIX path would give four slashes; the path's own leading
// slash is the third one.
std::string fileUrl(std::string path) {
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    return "file:///" + path;
}

}  // namespace

std::string ProjectDataFolder() {
    // Both results end in "Assets" because the address builders append "/../AssetBundles" to step
    // to its sibling: project "/w/game" gives "/w/game/Assets/../AssetBundles", that is
    // "/w/game/AssetBundles".
    const fs::path& project = platform::DataDirs::projectPath();
    if (!project.empty()) return (project / "Assets").string();
    return (platform::DataDirs::contentPath() / "hotupdate" / "Assets").string();
}

std::string Location::FolderAddress() const {
    const std::string version = std::to_string(contentVersion);
    switch (platform::Device::platformKind()) {
        case PlatformKind::WindowsPlayer: return url + "/AssetBundles/" + version + "/Windows/";
        case PlatformKind::IOS: return url + "/AssetBundles/" + version + "/IOS/";
        case PlatformKind::Android: return url + "/AssetBundles/" + version + "/Android/";
        case PlatformKind::EditorWindows:
            // With the test on, the Windows editor takes the Android folder from the remote url,
            // not the Windows one.
            if (editorHotUpdateTest) return url + "/AssetBundles/" + version + "/Android/";
            return fileUrl(ProjectDataFolder() + "/../AssetBundles/" + version + "/Windows/");
        default: return "";
    }
}

std::string Location::ManifestAddress() const {
    const std::string folder = FolderAddress();
    return folder.empty() ? std::string() : folder + "versioninfo.ab";
}

std::string Location::GameVersionAddress() const {
    switch (platform::Device::platformKind()) {
        case PlatformKind::EditorWindows:
            // This address carries neither content version nor platform, so it stays the same when
            // contentVersion changes. With the test on, the editor falls through to the remote
            // address the devices use.
            if (!editorHotUpdateTest) return fileUrl(ProjectDataFolder() + "/../AssetBundles/gameversioninfo.ab");
            [[fallthrough]];
        case PlatformKind::WindowsPlayer:
        case PlatformKind::IOS:
        case PlatformKind::Android: return url + "/AssetBundles/gameversioninfo.ab";
        default: return "";
    }
}

std::optional<uint64_t> BundleOffset() {
    // Asked before the editor case, so an editor that reads scrambled content gets the prefix
    // length and not 0. An offset of 0 is a valid answer, distinct from nothing.
    if (RunSettings::ReadsScrambledContent()) return ResourceManager::Current().Encoder().BundlePrefixLength();
    if (platform::Device::platformKind() == PlatformKind::EditorWindows) return 0;
    return std::nullopt;
}

bool IsSafeBundleName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    // Two dots are rejected anywhere in the name, so "a..b" fails as well as "..", while "a.b"
    // passes.
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

std::string DownloadDirectory() { return platform::DataDirs::writablePath().string() + "/AssetBundles"; }

std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool durable) {
    // The temporary name is fixed per target, so two writers must not write the same path at once.
    // A leftover from a killed run is truncated by the open.
    const std::string temp = path + ".partial";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temp + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is built before close and unlink, since either may overwrite errno.
            const std::string error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return error;
        }
        // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
        // remaining 6 from offset 4.
        done += static_cast<size_t>(n);
    }
    // The result of close counts too, because some file systems report a failed write only there;
    // the old file is still untouched at this point.
    if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0) {
        const std::string error = "cannot write " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return error;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return error;
    }
    if (durable) {
        // The rename itself is on the disk only once the folder is.
        const std::string folder = fs::path(path).parent_path().string();
        // A bare file name has an empty parent path, which stands for the current directory.
        const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
    }
    return {};
}

std::optional<SignedFile> FetchSigned(const std::string& address, uint64_t maxBytes, const ManifestChecks& checks,
                                      float timeout, std::string_view who, std::string_view what, FetchFailure& failure) {
    const std::string file(what);
    const auto fail = [&](bool refused, std::string reason) -> std::optional<SignedFile> {
        failure = {refused, std::move(reason)};
        return std::nullopt;
    };
    // Platforms without a hot-update location fetch nothing, so there is nothing to refuse.
    if (address.empty()) return fail(false, "there is no hot-update address on this platform");
    std::optional<std::string> key;
    if (!checks.publicKey.empty()) {
        key = platform::ParseHexKey32(checks.publicKey);
        // A malformed key refuses the content instead of counting as no key, which could let
        // unsigned content through.
        if (!key) return fail(true, "HotUpdatePublicKey is not 64 hexadecimal digits; " + file + " is refused");
    } else if (!platform::IsEditor(platform::Device::platformKind()) && !checks.allowUnsigned) {
        // Unsigned remote content is code from anyone on the path to the server.
        return fail(true, "no HotUpdatePublicKey is set, so the remote content cannot be checked and is refused "
                          "(build.json \"AllowUnsignedHotUpdate\": true accepts it unchecked)");
    } else {
        static bool warned = false;
        if (!warned) {
            warned = true;
            platform::Log::Warning(std::string(who) + ": no HotUpdatePublicKey is set, " + file +
                                   " is accepted without a signature");
        }
    }

    auto request = platform::WebRequest::Get(address, {.maxBodyBytes = maxBytes});
    std::shared_ptr<platform::WebRequest> signature;
    // Without a key the signature request stays null: WaitForRequests skips it and the result
    // carries an empty signature.
    if (key) signature = platform::WebRequest::Get(address + ".sig", {.maxBodyBytes = kMaxSignatureBytes});
    if (!WaitForRequests({request.get(), signature.get()}, timeout))
        return fail(false, "no answer from " + address + " within " + std::to_string(timeout) + " s");
    // The file's own error is looked at before the signature, so a server that does not answer
    // counts as unreachable. Once the file has arrived, any failure to get its signature counts as
    // a refusal.
    if (request->hasError()) return fail(false, address + ": " + request->error());
    if (key) {
        if (signature->hasError())
            return fail(true, file + " has no signature (" + signature->url() + ": " + signature->error() + "); it is refused");
        if (!platform::VerifyEd25519(*key, request->bytes(), signature->bytes()))
            return fail(true, "the signature of " + file + " " + address + " is not valid; it is refused");
    }
    return SignedFile{request->takeBytes(), signature ? signature->takeBytes() : std::string()};
}

bool SignatureHolds(const ManifestChecks& checks, std::string_view bytes, std::string_view signature) {
    // Unlike FetchSigned, this does not look at allowUnsigned or the platform when there is no
    // key. A malformed key makes the answer false.
    if (checks.publicKey.empty()) return true;
    const std::optional<std::string> key = platform::ParseHexKey32(checks.publicKey);
    return key && platform::VerifyEd25519(*key, bytes, signature);
}

bool WaitForRequests(std::initializer_list<platform::WebRequest*> requests, float timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Polling comes before the time check, so even a timeout of 0 gives the requests one
        // chance to finish.
        platform::WebRequest::PollAll();
        bool done = true;
        for (platform::WebRequest* r : requests)
            if (r != nullptr && !r->isDone()) done = false;
        if (done) return true;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= timeout) {
            for (platform::WebRequest* r : requests)
                if (r != nullptr) r->Abort();
            return false;
        }
        // Sleeps in the multi handle's poll, so a slow server costs no CPU.
        const double wait = std::min(timeout - elapsed, 0.05);
        // The wait is capped at 50 ms and rounded up: 0.02 s left gives 21 ms, and 0.0004 s left
        // gives 1 ms instead of a 0 that would spin.
        platform::WebRequest::WaitAndPoll(static_cast<int>(wait * 1000) + 1);
    }
}

}  // namespace tavimoor::hotupdate
