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
    // Robustness limits; each must be at least 1.
    // Received messages one session's Update delivers at most, and the time it may spend on them.
    int32_t NetDispatchMaxMessagesPerFrame = 1000;
    int32_t NetDispatchMaxMillisecondsPerFrame = 4;
    // A session stops reading its socket while this many messages, or this many MiB of bodies,
    // wait for Update.
    int32_t NetReceiveQueueMaxMessages = 10000;
    int32_t NetReceiveQueueMaxMB = 16;
    // Heap the scripts' Lua environment may use; beyond it allocations fail with "not enough memory".
    int32_t ScriptMemoryLimitMB = 1024;
    // Log capture files kept of each kind ("Logs-", "Log-TerminateEx-"); older ones are removed.
    int32_t LogFilesKept = 20;
    // Content revision of this release within one Version; each release raises it. Signed with the
    // hot-update manifest: a host refuses remote content of a lower revision than it has installed.
    int32_t Revision = 0;
    // Without HotUpdatePublicKey, remote content is refused on device platforms unless this is true.
    bool AllowUnsignedHotUpdate = false;
    // A bundle download slower than this many bytes per second, averaged over
    // HotUpdateMinRateSeconds, ends the upgrade as failed.
    int32_t HotUpdateMinBytesPerSecond = 1024;
    int32_t HotUpdateMinRateSeconds = 30;
    // The longest a whole content upgrade may take, from its start to its commit.
    int32_t HotUpdateDeadlineSeconds = 1800;
    // Connections to the hot-update server at once; every download of an upgrade still starts at
    // once and waits for one of them. At least 1.
    int32_t HotUpdateMaxConnectionsPerHost = 16;

    // Throws std::runtime_error with one line naming the problem: unreadable file, malformed JSON,
    // a key of the wrong type or an invalid value. A missing file gives the defaults. Keys that
    // are no setting are ignored; with `warnings`, each adds a line naming the nearest known key.
    static BuildSettings Load(const std::filesystem::path& file, std::vector<std::string>* warnings = nullptr);
    static BuildSettings Parse(const std::string& json, std::vector<std::string>* warnings = nullptr);
    std::string ToJson() const;
};

}  // namespace tavimoor
