/*
 * Builds a pack's output in a hidden folder beside OUT and swaps it in at the end. The constructor
 * checks OUT, takes a lock, clears leftovers, makes the stage and may fill it from OUT; the caller
 * then writes below Path() and calls Commit last. The lock is held until the destructor, which
 * also drops a stage that was not committed. The swap relies on renames, so the stage shares OUT's
 * parent folder.
 */
#include "tools/OutputStage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimoor::tools {

namespace fs = std::filesystem;

namespace {

// The error number is a parameter so that a caller can save errno before a clean-up call
// overwrites it.
std::runtime_error failure(const std::string& what, int error) {
    return std::runtime_error("pack: " + what + ": " + std::strerror(error));
}

fs::path uniqueBeside(const fs::path& out, const std::string& kind) {
    // For OUT /a/content and kind new this gives /a/.content.pack-new- plus six characters that
    // mkdtemp fills in place, hence the writable, NUL-terminated buffer.
    std::string name = (out.parent_path() / ("." + out.filename().string() + ".pack-" + kind + "-XXXXXX")).string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw failure("cannot make a folder beside " + out.string(), errno);
    return fs::path(buffer.data());
}

// Every file of `from` in `to`: hard links share the bytes without copying them.
void linkTree(const fs::path& from, const fs::path& to) {
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        // Links are tested first, since is_directory follows them and would turn a link to a
        // folder into a real folder.
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directory(target, it->path());
        } else {
            std::error_code ec;
            fs::create_hard_link(it->path(), target, ec);
            if (ec) fs::copy_file(it->path(), target);
        }
    }
}

}  // namespace

OutputStage::OutputStage(const fs::path& out, bool keepOld) : out_(out) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and is refused.
    if (fs::exists(fs::symlink_status(out, ec)) && !fs::is_directory(out, ec))
        throw std::runtime_error("pack: " + out.string() + " exists and is not a folder");
    fs::create_directories(out.parent_path());

    const std::string prefix = "." + out.filename().string() + ".pack-";
    const fs::path lockFile = out.parent_path() / (prefix + "lock");
    lock_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ < 0) throw failure("cannot open " + lockFile.string(), errno);
    // LOCK_NB fails at once instead of waiting. The kernel drops the lock when its process dies,
    // so a lock file left behind blocks nobody.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock_);
        if (error == EWOULDBLOCK) throw std::runtime_error("pack: another pack is writing " + out.string());
        throw failure("cannot lock " + lockFile.string(), error);
    }
    // Under the lock, every other stage beside OUT is what a killed pack left.
    for (const auto& entry : fs::directory_iterator(out.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.path() != lockFile && entry.is_directory()) fs::remove_all(entry.path());
    }

    stage_ = uniqueBeside(out, "new");
    try {
        // mkdtemp makes the folder for its owner only; OUT keeps the access it had, or gets the usual one.
        fs::perms perms;
        if (fs::is_directory(out, ec)) {
            perms = fs::status(out).permissions();
        } else {
            // The umask can only be read by setting it, so it is put back at once; 022 gives 0777
            // & ~022 = 0755.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            perms = static_cast<fs::perms>(0777 & ~mask);
        }
        fs::permissions(stage_, perms);
        if (keepOld && fs::is_directory(out, ec)) linkTree(out, stage_);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the stage and the lock are
        // released here.
        fs::remove_all(stage_, ec);
        ::close(lock_);
        throw;
    }
}

OutputStage::~OutputStage() {
    std::error_code ec;
    if (!committed_) fs::remove_all(stage_, ec);
    ::close(lock_);
}

void OutputStage::Commit() {
    std::error_code ec;
    if (!fs::exists(out_, ec)) {
        if (::rename(stage_.c_str(), out_.c_str()) != 0) throw failure("cannot move the output to " + out_.string(), errno);
        committed_ = true;
        return;
    }
    if (::renameat2(AT_FDCWD, stage_.c_str(), AT_FDCWD, out_.c_str(), RENAME_EXCHANGE) == 0) {
        // The stage's name now holds the previous output.
        committed_ = true;
        // A failure here is ignored: the new output is in place, and the next pack removes the
        // remains by their prefix.
        fs::remove_all(stage_, ec);
        return;
    }
    // These codes mean that the exchange is not supported; after any other error OUT has not
    // moved.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw failure("cannot put the output in place of " + out_.string(), errno);
    // No exchange on this file system: move the old output aside, then the new one in.
    const fs::path old = uniqueBeside(out_, "old");
    fs::remove(old);
    if (::rename(out_.c_str(), old.c_str()) != 0) throw failure("cannot move " + out_.string() + " aside", errno);
    if (::rename(stage_.c_str(), out_.c_str()) != 0) {
        // Saved first, because the rename that puts the old output back may change errno.
        const int error = errno;
        ::rename(old.c_str(), out_.c_str());
        throw failure("cannot move the output to " + out_.string(), error);
    }
    committed_ = true;
    fs::remove_all(old, ec);
}

}  // namespace tavimoor::tools
