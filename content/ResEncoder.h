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
    // The text key; only its first character is used, as a UTF-16 code. It must lie below U+0400 so
    // that a scrambled surrogate stays a surrogate of the same kind and scrambled text stays valid.
    static std::u16string main;
    // Bundle prefix length in bytes: copied in front of every bundle and skipped when opening one.
    static uint64_t maingame;

    // Both are per-build settings; the host sets them once at start from the build settings.
    static void Configure(std::string_view textKeyUtf8, uint64_t bundlePrefixLength);

    // Scrambles and unscrambles (the same operation). Input and output are UTF-8; malformed input
    // sequences read as U+FFFD, as a platform text decoder reads them. Under a key below 0x80 the
    // text goes 64 bytes at a time (content/Unscramble.h) wherever it is well-formed.
    static std::string EncodeTxt(std::string_view s);
    static std::string DecodeTxt(std::string_view s) { return EncodeTxt(s); }
    // The same in a chosen build of the block scan, one of platform::blocks::BuildsHere(), so that
    // every build can be checked on one machine.
    static std::string EncodeTxt(std::string_view s, platform::blocks::Build build);

    // Prefixes every "*.ab" file directly inside `directory`, then the file "AssetBundles", with its
    // own first `maingame` bytes. Throws on a file shorter than the prefix; files before it stay changed.
    static void EncodeBundle(const std::filesystem::path& directory);

private:
    static char16_t keyCode();
};

}  // namespace tavimoor
