#include "platform/io/Checksums.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <zlib.h>

#include "platform/io/LoadedLibraries.h"

namespace platform {

uint32_t Crc32(uint32_t crc, std::string_view bytes) {
    // ISA-L's reflected IEEE CRC continues from a finished CRC exactly as zlib's crc32() does.
    return isalLibrary().crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Hash128 ContentHash(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    cryptoLibrary().SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    Hash128 h;
    for (size_t i = 0; i < h.bytes.size(); ++i) h.bytes[i] = digest[i];
    return h;
}

namespace {

size_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Continues `crc` over [begin, end) of an open file, read through a buffer that stays in the
// core's own cache while the CRC runs over it.
std::optional<uint32_t> readCrc(int fd, off_t begin, off_t end, uint32_t crc, std::unique_ptr<char[]>& buffer) {
    constexpr size_t kChunk = 256 << 10;
    if (!buffer) buffer.reset(new char[kChunk]);
    for (off_t pos = begin; pos < end;) {
        const ssize_t n = ::pread(fd, buffer.get(), std::min<off_t>(kChunk, end - pos), pos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        crc = Crc32(crc, std::string_view(buffer.get(), static_cast<size_t>(n)));
        pos += n;
    }
    return crc;
}

// The CRC of [begin, end) of an open file. Where the file's pages are already in memory (a bundle
// opened again, or just downloaded) the CRC runs over a read-only mapping of them: no copy into a
// buffer, so one core checks a bundle in about the time a plain read() loop takes to fetch it,
// instead of that time plus the CRC. Pages not in memory are read with pread() instead: the disk
// costs far more than the copy there, and a failing read then answers an error, where a mapping
// would raise SIGBUS. (A mapping can also raise SIGBUS when another process truncates the file
// during the check; this program replaces bundles by renaming new files over them, which leaves a
// mapped file whole.)
std::optional<uint32_t> rangeCrc(int fd, off_t begin, off_t end) {
    constexpr off_t kWindow = 64 << 20;  // mapped at a time, so a large bundle needs no large address range
    constexpr off_t kBlock = 1 << 20;    // checked for residency at a time
    static const off_t page = std::max<long>(4096, ::sysconf(_SC_PAGESIZE));
    std::unique_ptr<char[]> buffer;
    uint32_t crc = 0;
    if (end - begin < kBlock) return readCrc(fd, begin, end, crc, buffer);

    std::vector<unsigned char> resident(static_cast<size_t>(kBlock / page + 1));
    for (off_t pos = begin; pos < end;) {
        const off_t mapStart = pos - pos % page;
        const off_t mapEnd = std::min(end, mapStart + kWindow);
        const auto mapLength = static_cast<size_t>(mapEnd - mapStart);
        void* map = ::mmap(nullptr, mapLength, PROT_READ, MAP_SHARED, fd, mapStart);
        if (map == MAP_FAILED) return readCrc(fd, pos, end, crc, buffer);  // a file system that cannot map
        ::madvise(map, mapLength, MADV_SEQUENTIAL);
        const auto* base = static_cast<const char*>(map);
        bool ok = true;
        for (; ok && pos < mapEnd;) {
            const off_t blockEnd = std::min(mapEnd, pos + kBlock);
            const off_t pageStart = pos - pos % page;
            const size_t pages = static_cast<size_t>((blockEnd - pageStart + page - 1) / page);
            bool inMemory = ::mincore(const_cast<char*>(base + (pageStart - mapStart)),
                                      static_cast<size_t>(blockEnd - pageStart), resident.data()) == 0;
            for (size_t i = 0; inMemory && i < pages; ++i) inMemory = (resident[i] & 1) != 0;
            if (inMemory) {
                crc = Crc32(crc, std::string_view(base + (pos - mapStart), static_cast<size_t>(blockEnd - pos)));
            } else {
                const std::optional<uint32_t> next = readCrc(fd, pos, blockEnd, crc, buffer);
                if (!next) ok = false;
                else crc = *next;
            }
            pos = blockEnd;
        }
        ::munmap(map, mapLength);
        if (!ok) return std::nullopt;
    }
    return crc;
}

}  // namespace

std::optional<uint32_t> FileCrc32(const std::filesystem::path& file, uint64_t offset) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || static_cast<uint64_t>(end) < offset) return std::nullopt;
    const auto begin = static_cast<off_t>(offset);
    ::posix_fadvise(fd, begin, 0, POSIX_FADV_SEQUENTIAL);

    // One core runs the CRC at about the speed its memory delivers the pages, so where there are
    // cores to spare a large bundle is checked in slices on a few threads, joined before
    // returning, and the slice CRCs combined. Small files are not worth a thread.
    // Threads only where half the processors this process may run on can take a slice, and none
    // below four processors (on two cores the other one belongs to the game's frame and the system).
    constexpr off_t kSlice = 16 << 20;
    const off_t length = end - begin;
    const off_t spare = usableProcessors() >= 4 ? static_cast<off_t>(usableProcessors() / 2) : 1;
    const int slices = static_cast<int>(std::min<off_t>({4, spare, std::max<off_t>(1, length / kSlice)}));
    if (slices == 1) return rangeCrc(fd, begin, end);
    isalLibrary();  // loaded here, so that a library that cannot be loaded throws on this thread and not in a worker
    std::vector<std::optional<uint32_t>> parts(static_cast<size_t>(slices));
    std::vector<off_t> bounds;
    for (int i = 0; i <= slices; ++i) bounds.push_back(begin + length * i / slices);
    std::vector<std::thread> workers;
    for (int i = 1; i < slices; ++i)
        workers.emplace_back([&, i] { parts[static_cast<size_t>(i)] = rangeCrc(fd, bounds[i], bounds[i + 1]); });
    parts[0] = rangeCrc(fd, bounds[0], bounds[1]);
    for (std::thread& t : workers) t.join();
    uint32_t crc = 0;
    for (int i = 0; i < slices; ++i) {
        if (!parts[static_cast<size_t>(i)]) return std::nullopt;
        crc = i == 0 ? *parts[0]
                     : static_cast<uint32_t>(::crc32_combine(crc, *parts[static_cast<size_t>(i)], bounds[i + 1] - bounds[i]));
    }
    return crc;
}

bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key = cryptoLibrary().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.data()), 32);
    if (key == nullptr) return false;
    EVP_MD_CTX* ctx = cryptoLibrary().EVP_MD_CTX_new();
    bool ok = ctx != nullptr && cryptoLibrary().EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              cryptoLibrary().EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                               reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    cryptoLibrary().EVP_MD_CTX_free(ctx);
    cryptoLibrary().EVP_PKEY_free(key);
    return ok;
}

std::optional<std::string> ParseHexKey32(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    // Two Hash128 halves share its strict digit parser.
    auto first = Hash128::Parse(hex.substr(0, 32));
    auto second = Hash128::Parse(hex.substr(32));
    if (!first || !second) return std::nullopt;
    std::string out(first->bytes.begin(), first->bytes.end());
    out.append(second->bytes.begin(), second->bytes.end());
    return out;
}

}  // namespace platform
