#pragma once
// Per-build settings, read from the content directory's build.json. Missing keys take the defaults.
// Every key is one line of the key table in BuildSettings.cpp: its member, its bounds and what it
// means; docs/content.md's table of the keys is made from it (Describe).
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
    int32_t NetDispatchMaxMessagesPerFrame = 1000;
    int32_t NetDispatchMaxMillisecondsPerFrame = 4;
    int32_t NetReceiveQueueMaxMessages = 10000;
    int32_t NetReceiveQueueMaxMB = 16;
    int32_t ScriptMemoryLimitMB = 256;
    int32_t LogFilesKept = 20;
    int32_t Revision = 0;
    bool AllowUnsignedHotUpdate = false;
    int32_t HotUpdateMinBytesPerSecond = 1024;
    int32_t HotUpdateMinRateSeconds = 30;
    int32_t HotUpdateDeadlineSeconds = 1800;
    int32_t HotUpdateMaxConnectionsPerHost = 16;
    int32_t ScriptCallTimeoutSeconds = 5;
    int32_t PhysicsMaxContacts = 4096;
    std::string WindowTitle = "Tavimoor";
    int32_t ScreenWidth = 1080;
    int32_t ScreenHeight = 1920;
    std::string Orientation;  // "Portrait", "Landscape" or empty
    bool WatchRestartsScripts = false;

    // Throws std::runtime_error with one line naming the problem: unreadable file, malformed JSON,
    // a key of the wrong type or an invalid value. A missing file gives the defaults. Keys that
    // are no setting are ignored; with `warnings`, each adds a line naming the nearest known key.
    static BuildSettings Load(const std::filesystem::path& file, std::vector<std::string>* warnings = nullptr);
    static BuildSettings Parse(const std::string& json, std::vector<std::string>* warnings = nullptr);
    std::string ToJson() const;

    // A key as the documentation shows it: the type with the values it accepts, the default as
    // build.json writes it, and what it means.
    struct KeyDescription {
        std::string name;
        std::string type;
        std::string defaultValue;
        std::string meaning;
    };
    // Every key, in the order of the key table.
    static std::vector<KeyDescription> Describe();
};

}  // namespace tavimoor
