/*
 * Installs a content upgrade through files that are written aside, flushed and renamed into place,
 * so that a stop at any moment can be finished or undone at the next start. Commit fills the
 * staging folder, writes the record and calls rollForward; RecoverAtStart calls the same
 * rollForward when it finds a record. The state shared between them is on the disk, not in memory,
 * and the order of flushes, renames and removals carries the guarantee. Functions that answer a
 * string report an error text, empty on success.
 */
#include "content/UpgradeCommit.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // sync_file_range
#endif
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/HotUpdate.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirs.h"

namespace tavimoor {

namespace fs = std::filesystem;

namespace {

// rollForward compares these marks exactly, so changing one makes it drop a record written with
// the old text.
constexpr std::string_view kRecordHeader = "tavimoor upgrade commit\n";
constexpr std::string_view kRecordEnd = "end\n";
constexpr const char* kManifestFile = "VersionInfo.txt";

std::string writable() { return platform::DataDirs::writablePath().string(); }
std::string recordPath() { return writable() + "/" + UpgradeCommit::kRecordFile; }

void step(std::string_view name) {
    if (UpgradeCommit::StepHookForTesting) UpgradeCommit::StepHookForTesting(name);
}

// A rename or a new file is on the disk only once its folder is flushed too.
std::string syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + dir + ": " + std::strerror(errno);
    const int rc = ::fsync(fd);
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    return rc == 0 ? std::string() : "cannot flush " + dir + ": " + std::strerror(err);
}

std::string renameInto(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return "cannot move " + from + " to " + to + ": " + std::strerror(errno);
    return {};
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Looks at the folder's direct entries only; `extension` includes the dot. Failed removals are
// ignored.
void removeWithExtension(const fs::path& dir, std::string_view extension) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() != extension) continue;
        std::error_code rm;
        fs::remove_all(e.path(), rm);
    }
}

// Added after the whole name, so that extension() finds it and stem() gives the name back:
// "7.txt.staged" has the extension ".staged" and the stem "7.txt".
constexpr std::string_view kStagedSuffix = ".staged";
std::string keptFolder() { return writable() + "/" + UpgradeCommit::kKeptManifestFolder; }

}  // namespace

std::string UpgradeCommit::StagingDirectory() { return writable() + "/" + kStagingFolder; }

std::string UpgradeCommit::WriteDurably(const std::string& path, std::string_view bytes) {
    return hotupdate::WriteFileAtomically(path, bytes, true);
}

// Writes under the final name without a temporary file: until a record exists, a half-written
// bundle in staging counts for nothing. Success here does not mean the bytes are on the disk; that
// takes FlushFile.
std::string UpgradeCommit::StageFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 6 of 10 are taken, the next round writes 4
        // from offset 6.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string error = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            return error;
        }
        done += static_cast<size_t>(n);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (::close(fd) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

// A new read-only descriptor is enough, since fdatasync flushes the file's data whichever
// descriptor wrote it.
std::string UpgradeCommit::FlushFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    const int rc = ::fdatasync(fd);
    const int err = errno;
    ::close(fd);
    return rc == 0 ? std::string() : "cannot flush " + path + ": " + std::strerror(err);
}

std::string UpgradeCommit::Commit(const std::vector<std::string>& bundles, std::string_view manifestText, int32_t revision,
                                  const std::string& keptName, std::string_view keptBytes) {
    const std::string staging = StagingDirectory();
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (std::string e = WriteDurably(staging + "/" + kManifestFile, manifestText); !e.empty()) return e;
    if (std::string e = WriteDurably(staging + "/" + kRevisionFile, std::to_string(revision) + "\n"); !e.empty()) return e;
    if (!keptName.empty()) {
        // Staged beside its place rather than in the staging folder, where any plain name may be
        // a bundle's.
        if (!hotupdate::IsSafeBundleName(keptName)) return "not a file name: " + keptName;
        fs::create_directories(keptFolder(), ec);
        if (std::string e = WriteDurably(keptFolder() + "/" + keptName + std::string(kStagedSuffix), keptBytes); !e.empty())
            return e;
    }
    std::string record(kRecordHeader);
    const std::string downloads = hotupdate::DownloadDirectory();
    for (const std::string& name : bundles) {
        if (!hotupdate::IsSafeBundleName(name)) return "not a bundle name: " + name;
        // This must be caught before the record is written, because rollForward takes a missing
        // staged bundle for one already moved and would finish without it.
        if (!isFile(staging + "/" + name)) return "the bundle " + name + " is not staged";
        // Usually flushed already, by the downloader's workers; then this waits for nothing.
        if (std::string e = FlushFile(staging + "/" + name); !e.empty()) return e;
        // A folder where the bundle goes would make the roll forward fail after the commit.
        const std::string to = downloads + "/" + name;
        // symlink_status looks at the link itself, so a dangling link is cleared too, and for a
        // link to a folder remove_all deletes the link, not the folder's contents.
        if (fs::exists(fs::symlink_status(to, ec)) && !isFile(to)) {
            fs::remove_all(to, ec);
            if (ec) return "cannot clear " + to + ": " + ec.message();
        }
        record += name;
        record += '\n';
    }
    record += kRecordEnd;
    // The staged names must be on the disk before the record is; otherwise a power loss could keep
    // the record and lose a bundle, which rollForward would skip as moved.
    if (std::string e = syncDirectory(staging); !e.empty()) return e;
    step("staged");
    // From here on an error answer no longer undoes the upgrade: the record stays and the next
    // start tries again.
    if (std::string e = WriteDurably(recordPath(), record); !e.empty()) return e;
    if (std::string e = syncDirectory(writable()); !e.empty()) return e;
    step("recorded");
    return rollForward();
}

// Can be repeated after a stop at any step: a source file that is gone counts as moved. An error
// return leaves the record in place for the next try.
std::string UpgradeCommit::rollForward() {
    std::ifstream in(recordPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string record = text.str();
    // The record is renamed into place whole, so a partial one is not from this code; it commits
    // nothing.
    if (!record.starts_with(kRecordHeader) || !record.ends_with(kRecordEnd)) {
        platform::Log::Error("UpgradeCommit: the commit record " + recordPath() + " is damaged; the upgrade is dropped");
        Discard();
        return {};
    }
    const std::string staging = StagingDirectory();
    const std::string downloads = hotupdate::DownloadDirectory();
    std::error_code ec;
    if (!fs::is_directory(downloads, ec)) {
        fs::remove(downloads, ec);
        if (!fs::create_directory(downloads, ec) && ec) return "cannot create " + downloads + ": " + ec.message();
    }
    // Cuts off both marks: for bundles a and b the record has 24 + 4 + 4 = 32 bytes, and the 4
    // from offset 24 are "a\nb\n". The length cannot go below zero, as the end mark cannot overlap
    // the header's tail.
    std::istringstream lines(record.substr(kRecordHeader.size(), record.size() - kRecordHeader.size() - kRecordEnd.size()));
    for (std::string name; std::getline(lines, name);) {
        // Checked again because the name now comes from a file and is about to become part of a
        // path.
        if (!hotupdate::IsSafeBundleName(name)) continue;
        const std::string from = staging + "/" + name;
        if (!isFile(from)) continue;  // moved before an earlier stop
        if (std::string e = renameInto(from, downloads + "/" + name); !e.empty()) return e;
        step("moved " + name);
    }
    if (std::string e = syncDirectory(downloads); !e.empty()) return e;
    if (fs::is_directory(keptFolder(), ec)) {
        bool moved = false;
        for (const fs::directory_entry& e : fs::directory_iterator(keptFolder(), ec)) {
            if (e.path().extension() != kStagedSuffix) continue;
            // The new name lacks the suffix, so the loop skips the file if it meets it again.
            const std::string to = (e.path().parent_path() / e.path().stem()).string();
            if (std::string error = renameInto(e.path().string(), to); !error.empty()) return error;
            moved = true;
        }
        if (moved) {
            if (std::string e = syncDirectory(keptFolder()); !e.empty()) return e;
            step("moved the kept manifest");
        }
    }
    // The manifest goes last, so once it is in place the bundles and the revision have been moved
    // before it.
    for (const char* file : {kRevisionFile, kManifestFile}) {
        const std::string from = staging + "/" + file;
        if (!isFile(from)) continue;
        // A directory in the way (damaged local state) is set aside at the next start; here it
        // would make the rename fail for ever.
        const std::string to = writable() + "/" + file;
        if (fs::is_directory(to, ec)) fs::rename(to, to + ".corrupt", ec);
        if (std::string e = renameInto(from, to); !e.empty()) return e;
        step(std::string("moved ") + file);
    }
    // The moves must be flushed before the record is unlinked: if a power loss kept the removal
    // but lost a move, the next start would delete staging with the file still in it.
    if (std::string e = syncDirectory(writable()); !e.empty()) return e;
    ::unlink(recordPath().c_str());
    (void)syncDirectory(writable());
    fs::remove_all(staging, ec);
    step("committed");
    return {};
}

void UpgradeCommit::RecoverAtStart() {
    const std::string staging = StagingDirectory();
    std::error_code ec;
    if (fs::exists(recordPath(), ec)) {
        platform::Log::Info("UpgradeCommit: finishing the content upgrade committed before the last stop");
        // A failure is logged and the staged files stay, since the record still needs them at the
        // next start.
        if (std::string e = rollForward(); !e.empty()) platform::Log::Error("UpgradeCommit: " + e);
    } else {
        if (fs::exists(staging, ec)) {
            platform::Log::Info("UpgradeCommit: dropping the unfinished content upgrade in " + staging);
            fs::remove_all(staging, ec);
        }
        // Without a record these belong to an upgrade that was not committed.
        removeWithExtension(keptFolder(), kStagedSuffix);
    }
    // Must not run beside a WriteDurably, whose temporary file it would delete.
    removeWithExtension(writable(), ".partial");
    removeWithExtension(hotupdate::DownloadDirectory(), ".partial");
    removeWithExtension(keptFolder(), ".partial");
}

// The record goes first: a stop right after it leaves staging without a record, which the next
// start drops. The other way round, a leftover record would be rolled forward.
void UpgradeCommit::Discard() {
    std::error_code ec;
    fs::remove(recordPath(), ec);
    fs::remove_all(StagingDirectory(), ec);
    removeWithExtension(keptFolder(), kStagedSuffix);
}

}  // namespace tavimoor
