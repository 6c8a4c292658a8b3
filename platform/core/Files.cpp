#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    bytes.resize(used);
    return bytes;
}

}  // namespace platform
