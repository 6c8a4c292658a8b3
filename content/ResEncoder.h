#pragma once
// Light scrambling shared with the content build step: texts are XOR-ed code unit by code unit with
// one key character, bundles carry a copy of their own first bytes in front of them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/BlockScan.h"

namespace tavimoor {

class ResEncoder {
public:
    // How a build scrambles (build.json TextKey, BundlePrefixLength).
    struct Settings {
        // Only the first character is used, as a UTF-16 code. It must lie below U+0400 so that a
        // scrambled surrogate stays a surrogate of the same kind and scrambled text stays valid.
        // Empty: the key code 0, which leaves every text as it is.
        std::string textKey;
        // Bytes copied in front of every bundle and skipped when opening one.
        uint64_t bundlePrefixLength = 0;
    };

    // No key and no prefix: the identity.
    ResEncoder() = default;
    // Throws std::runtime_error when the key starts at or above U+0400.
    explicit ResEncoder(const Settings& settings);

    char16_t KeyCode() const { return key_; }
    uint64_t BundlePrefixLength() const { return prefix_; }

    // Scrambles and unscrambles (the same operation). Input and output are UTF-8; malformed input
    // sequences read as U+FFFD, as a platform text decoder reads them. Under a key below 0x80 the
    // text goes 64 bytes at a time (content/Unscramble.h) wherever it is well-formed.
    std::string EncodeTxt(std::string_view s) const;
    std::string DecodeTxt(std::string_view s) const { return EncodeTxt(s); }
    // The same in a chosen build of the block scan, one of platform::blocks::BuildsHere(), so that
    // every build can be checked on one machine.
    std::string EncodeTxt(std::string_view s, platform::blocks::Build build) const;
    // The same under a bare key code below U+0400, for a pass that carries only the code along.
    static std::string Scramble(std::string_view s, char16_t keyCode);

    // Prefixes every "*.ab" file directly inside `directory`, then the file "AssetBundles", with its
    // own first BundlePrefixLength() bytes. Throws on a file shorter than the prefix; files before
    // it stay changed.
    void EncodeBundle(const std::filesystem::path& directory) const;

    // Whether the asset at a project path is stored scrambled: the ".txt" assets (script modules,
    // tables and other texts). Every other asset (".bytes", ".json", images, sounds) is stored
    // and read back as it is. The pack and every reader of stored content go by this one rule.
    static bool IsScrambledText(std::string_view projectPath) { return projectPath.ends_with(".txt"); }

private:
    char16_t key_ = 0;
    uint64_t prefix_ = 0;
};

}  // namespace tavimoor
