#pragma once
// Per-build settings, read from the content directory's build.json. Missing keys take the defaults.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavimoor {

struct BuildSettings {
    std::string HotUpdateURL;
    bool bUseEditorHotUpdateTest = false;
    int32_t Version = 1;
    // Only the first character is used as the text key; it must lie below U+0400. Without a key
    // and a prefix length the scrambling is the identity (key code 0, no prefix).
    std::string TextKey;
    uint32_t BundlePrefixLength = 0;
    std::string ApplicationVersion;
    std::string AdmobUnitId;
    std::string AudienceNetworkPlacementId;
    std::string AppsFlyerDevKey;
    std::string HotUpdatePublicKey;

    // Throws std::runtime_error with one line naming the problem: unreadable file, malformed JSON,
    // a key of the wrong type or an invalid value. A missing file gives the defaults. Keys that
    // are no setting are ignored; with `warnings`, each adds a line naming the nearest known key.
    static BuildSettings Load(const std::filesystem::path& file, std::vector<std::string>* warnings = nullptr);
    static BuildSettings Parse(const std::string& json, std::vector<std::string>* warnings = nullptr);
    std::string ToJson() const;
};

}  // namespace tavimoor
