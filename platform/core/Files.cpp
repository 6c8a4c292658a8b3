/*
 * Reads whole files and writes files below a root folder with POSIX calls, turning errno into the
 * caller's error_code. A write walks down one folder handle at a time, fills a .part file in the
 * last folder and renames it over the final name, so that name shows the old bytes or the new, not
 * a half-written mix.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

std::string ReadWholeFile(const std::filesystem::path& file, std::error_code& ec) {
    ec.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return {};
    }
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.resize(static_cast<size_t>(st.st_size));
    size_t used = 0;
    char more[16 * 1024];  // past the size the file had when opened: only a growing file gets here
    for (;;) {
        // Once the sized buffer is full, reads go through `more`: a 100-byte file fills its 100
        // bytes in place, then a read of 0 ends the loop. Each append keeps the size equal to
        // `used`.
        const bool inPlace = used < bytes.size();
        const ssize_t n = inPlace ? ::read(fd, bytes.data() + used, bytes.size() - used) : ::read(fd, more, sizeof more);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec.assign(errno, std::generic_category());
            ::close(fd);
            return {};
        }
        if (n == 0) break;
        if (!inPlace) bytes.append(more, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    // Drops the zeroed tail when the file ended before its fstat size.
    bytes.resize(used);
    return bytes;
}

namespace {

// Closes the descriptor it holds when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Swaps, so the handle held before is closed when `other` is destroyed; the folder walk relies
    // on this to release each parent.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
};

bool fail(std::error_code& ec) {
    ec.assign(errno, std::generic_category());
    return false;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteFileBeneath(const std::filesystem::path& root, const std::string& relative, std::string_view bytes,
                      std::error_code& ec) {
    ec.clear();
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return fail(ec);
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string folder = relative.substr(start, slash - start);
        // EEXIST passes because the openat below still refuses a link or a plain file of that
        // name.
        if (::mkdirat(dir.fd, folder.c_str(), 0755) != 0 && errno != EEXIST) return fail(ec);
        Fd next(::openat(dir.fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return fail(ec);
        dir = std::move(next);
    }
    const std::string name = relative.substr(start);
    const std::string part = name + ".part";
    // A leftover of an earlier write, or a link put in its place, goes first (unlinkat removes a
    // link itself, never its target).
    if (::unlinkat(dir.fd, part.c_str(), 0) != 0 && errno != ENOENT) return fail(ec);
    Fd file(::openat(dir.fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0) return fail(ec);
    // The exchange leaves -1 behind, so the destructor does not close the same number twice. A
    // failed close counts as a failed write and stops the rename.
    if (!writeAll(file.fd, bytes) || ::close(std::exchange(file.fd, -1)) != 0 ||
        ::renameat(dir.fd, part.c_str(), dir.fd, name.c_str()) != 0) {
        // Comes before unlinkat, which may overwrite errno.
        fail(ec);
        ::unlinkat(dir.fd, part.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace platform
