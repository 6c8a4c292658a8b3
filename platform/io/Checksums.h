#pragma once
// The checksums that bundles and manifests carry: CRC-32 (zlib polynomial) of the plain bundle,
// the first 16 bytes of its SHA-256 as the content hash, and Ed25519 signatures of the remote
// manifest bundle.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Hash128.h"

namespace platform {

// Continues a CRC-32: Crc32(Crc32(0, a), b) == Crc32(0, a + b).
uint32_t Crc32(uint32_t crc, std::string_view bytes);
inline uint32_t Crc32(std::string_view bytes) { return Crc32(0, bytes); }

// First 16 bytes of SHA-256.
Hash128 ContentHash(std::string_view bytes);

// The CRC-32 of a file's bytes from `offset` to its end; nothing when the file cannot be read or
// is shorter than the offset.
std::optional<uint32_t> FileCrc32(const std::filesystem::path& file, uint64_t offset);

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` under the 32-byte raw
// public key. Malformed keys or signatures answer false.
bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

// 64 hexadecimal digits to 32 bytes; nothing for anything else.
std::optional<std::string> ParseHexKey32(std::string_view hex);

}  // namespace platform
