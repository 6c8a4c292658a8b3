/*
 * Computes checksums of memory and files and checks Ed25519 signatures. The file checksum feeds
 * its chunks through the in-memory CRC, and the key parser builds on Hash128. Failures come back
 * as an empty optional or false, not as an exception.
 */
#include "platform/Checksums.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <isa-l/crc.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace platform {

uint32_t Crc32(uint32_t crc, std::string_view bytes) {
    // ISA-L's reflected IEEE CRC continues from a finished CRC exactly as zlib's crc32() does.
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Hash128 ContentHash(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    Hash128 h;
    // Keeps the first 16 of the 32 digest bytes, so the result isn't a full SHA-256.
    for (size_t i = 0; i < h.bytes.size(); ++i) h.bytes[i] = digest[i];
    return h;
}

std::optional<uint32_t> FileCrc32(const std::filesystem::path& file, uint64_t offset) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // An offset equal to the file's size passes and gives 0, the CRC of no bytes; one past it
    // fails.
    if (end < 0 || static_cast<uint64_t>(end) < offset) return std::nullopt;
    ::posix_fadvise(fd, static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
    // 1 MiB chunks stay in the cache while the CRC runs over them.
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    uint32_t crc = 0;
    auto pos = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get(), kChunk, pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        crc = Crc32(crc, std::string_view(buffer.get(), static_cast<size_t>(n)));
        // A read may return less than a chunk, so the position advances by what arrived.
        pos += n;
    }
    return crc;
}

bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    // The key call below reads 32 bytes whatever the view holds, so the length must be checked
    // first.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.data()), 32);
    if (key == nullptr) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, hence no digest is named. Only 1 means a match: 0 or a negative
    // result must not count as true.
    bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                               reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    // Also reached with a null context, which this call accepts.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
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
