/*
 * Sorts the flat build settings into the per-module structs, turning megabytes into bytes and
 * plain counts of milliseconds or seconds into chrono durations on the way, so the modules never
 * see the units of build.json.
 */
#include "app/ModuleSettings.h"

#include <chrono>
#include <cstddef>

namespace tavimoor::app {

ModuleSettings ModuleSettings::From(const BuildSettings& s) {
    ModuleSettings m;
    m.applicationVersion = s.ApplicationVersion.empty() ? std::string("1.0") : s.ApplicationVersion;
    // Filled by position: the values must stay in the order in which the target struct takes them.
    m.content = {s.TextKey, s.BundlePrefixLength};
    m.watchRestartsScripts = s.WatchRestartsScripts;
    m.hotUpdate.location = {s.HotUpdateURL, s.bUseEditorHotUpdateTest, s.Version};
    m.hotUpdate.manifest = {s.HotUpdatePublicKey, s.AllowUnsignedHotUpdate, s.Revision};
    m.hotUpdate.download.minBytesPerSecond = s.HotUpdateMinBytesPerSecond;
    m.hotUpdate.download.minRateSeconds = s.HotUpdateMinRateSeconds;
    m.hotUpdate.download.deadlineSeconds = s.HotUpdateDeadlineSeconds;
    m.hotUpdate.download.maxConnectionsPerHost = s.HotUpdateMaxConnectionsPerHost;
    m.net.dispatchMaxMessages = s.NetDispatchMaxMessagesPerFrame;
    m.net.dispatchMaxTime = std::chrono::milliseconds(s.NetDispatchMaxMillisecondsPerFrame);
    m.net.queueMaxMessages = static_cast<std::size_t>(s.NetReceiveQueueMaxMessages);
    // Cast first, so the shift works in size_t and not in the setting's own type. Shifting by 20
    // multiplies by 1048576: 8 MB becomes 8388608 bytes.
    m.net.queueMaxBytes = static_cast<std::size_t>(s.NetReceiveQueueMaxMB) << 20;
    m.script.memoryLimit = static_cast<std::size_t>(s.ScriptMemoryLimitMB) << 20;
    m.script.callTimeout = std::chrono::seconds(s.ScriptCallTimeoutSeconds);
    m.services.admobUnitId = s.AdmobUnitId;
    m.services.audienceNetworkPlacementId = s.AudienceNetworkPlacementId;
    m.services.appsFlyerDevKey = s.AppsFlyerDevKey;
    m.services.logFilesKept = static_cast<std::size_t>(s.LogFilesKept);
    m.physics.maxContacts = s.PhysicsMaxContacts;
    m.windowTitle = s.WindowTitle;
    int w = s.ScreenWidth, h = s.ScreenHeight;
    // Portrait with 1280x720 becomes 720x1280; a size that already fits, a square one or another
    // orientation value stays as it is.
    if ((s.Orientation == "Portrait" && w > h) || (s.Orientation == "Landscape" && h > w)) std::swap(w, h);
    m.screenSize = {static_cast<float>(w), static_cast<float>(h)};
    return m;
}

}  // namespace tavimoor::app
