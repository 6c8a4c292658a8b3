#pragma once
// Ed25519 signing of the hot-update manifest bundle with a private key in PEM (as
// `openssl genpkey -algorithm ed25519` writes it).
#include <filesystem>
#include <string>
#include <string_view>

namespace tavimoor::tools {

class ManifestSigner {
public:
    // Throws std::runtime_error when the file cannot be read or holds no Ed25519 private key (the
    // message names the file, for the command to prefix).
    explicit ManifestSigner(const std::filesystem::path& pemFile);
    ~ManifestSigner();
    ManifestSigner(const ManifestSigner&) = delete;
    ManifestSigner& operator=(const ManifestSigner&) = delete;

    // The 64-byte signature.
    std::string Sign(std::string_view message) const;
    // The raw public key as 64 lowercase hexadecimal digits (the form of HotUpdatePublicKey).
    std::string PublicKeyHex() const;

private:
    void* key_ = nullptr;  // EVP_PKEY*
};

}  // namespace tavimoor::tools
