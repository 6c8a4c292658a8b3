#pragma once
// The content build step: turns a source tree that mirrors project paths into a content directory
// (resources/, data/, build.json) that `tavimoor run` plays.
#include <filesystem>
#include <string>

namespace tavimoor::tools {

struct PackRequest {
    std::filesystem::path src;
    std::filesystem::path out;
    bool clean = false;           // remove OUT first
    std::filesystem::path signKey;  // signs the hot-update manifest; empty: unsigned
};

// Throws std::runtime_error with a one-line reason; nothing is written when SRC or build.json is bad.
void Pack(const PackRequest& request);

// Text assets that the host unscrambles after loading: script modules and tables.
bool IsScrambledText(const std::filesystem::path& projectPath);

}  // namespace tavimoor::tools
