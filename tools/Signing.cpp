/*
 * Wraps one Ed25519 private key, loaded and checked in the constructor and owned until
 * destruction, so the other methods can use it without checking it again. OpenSSL is reached
 * through the cryptoLibrary() table, and its failures become exceptions.
 */
#include "tools/Signing.h"

#include <cstdio>
#include <stdexcept>

#include "platform/io/LoadedLibraries.h"

namespace tavimoor::tools {

ManifestSigner::ManifestSigner(const std::filesystem::path& pemFile) {
    FILE* f = std::fopen(pemFile.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot read the signing key " + pemFile.string());
    EVP_PKEY* key = platform::cryptoLibrary().PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // The key type is checked here because the 64-byte signature and 32-byte public key sizes
    // below hold only for Ed25519. Freeing a null key does nothing, so both failures share one
    // path.
    if (key == nullptr || platform::cryptoLibrary().EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        platform::cryptoLibrary().EVP_PKEY_free(key);
        throw std::runtime_error(pemFile.string() + " holds no Ed25519 private key in PEM");
    }
    key_ = key;
}

ManifestSigner::~ManifestSigner() { platform::cryptoLibrary().EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string ManifestSigner::Sign(std::string_view message) const {
    EVP_MD_CTX* ctx = platform::cryptoLibrary().EVP_MD_CTX_new();
    std::string signature(64, '\0');
    size_t length = signature.size();
    // No digest is named, because Ed25519 does its own hashing and takes the whole message in one
    // call.
    const bool ok = ctx != nullptr && platform::cryptoLibrary().EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
                    platform::cryptoLibrary().EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                   reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    // Freed before the throw below, so a failed signature leaks no context.
    platform::cryptoLibrary().EVP_MD_CTX_free(ctx);
    if (!ok || length != 64) throw std::runtime_error("pack: signing the manifest failed");
    return signature;
}

std::string ManifestSigner::PublicKeyHex() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    if (platform::cryptoLibrary().EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), raw, &length) != 1 || length != 32)
        throw std::runtime_error("pack: cannot derive the public key");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : raw) {
        // High half first: 0xa7 becomes "a7".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

}  // namespace tavimoor::tools
