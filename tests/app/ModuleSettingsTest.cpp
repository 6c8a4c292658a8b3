// build.json as the modules get it: every key reaches the module that reads it, in that module's
// units, and a build without keys gives every module the defaults its own settings have.
#include "app/ModuleSettings.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavimoor::app {
namespace {

// Neighbouring number keys get different values, such as 11, 12 and 13 for the download rates or
// 21 to 24 for the network limits, so a value that lands in the wrong field fails the test.
TEST(ModuleSettings, EveryKeyReachesTheModuleThatReadsItInItsUnits) {
    // The text takes the same two steps as a real build file: Parse turns JSON into BuildSettings,
    // then From distributes the fields over the modules.
    const ModuleSettings m = ModuleSettings::From(BuildSettings::Parse(R"({
        "HotUpdateURL": "http://127.0.0.1:9/u", "bUseEditorHotUpdateTest": true, "Version": 7,
        "TextKey": "Qk", "BundlePrefixLength": 12, "ApplicationVersion": "2.3",
        "AdmobUnitId": "ad", "AudienceNetworkPlacementId": "an", "AppsFlyerDevKey": "af",
        "HotUpdatePublicKey": "ab", "AllowUnsignedHotUpdate": true, "Revision": 5,
        "HotUpdateMinBytesPerSecond": 11, "HotUpdateMinRateSeconds": 12, "HotUpdateDeadlineSeconds": 13,
        "HotUpdateMaxConnectionsPerHost": 3,
        "NetDispatchMaxMessagesPerFrame": 21, "NetDispatchMaxMillisecondsPerFrame": 22,
        "NetReceiveQueueMaxMessages": 23, "NetReceiveQueueMaxMB": 24,
        "ScriptMemoryLimitMB": 25, "LogFilesKept": 26, "ScriptCallTimeoutSeconds": 27, "PhysicsMaxContacts": 28})"));
    EXPECT_EQ(m.applicationVersion, "2.3");
    EXPECT_EQ(m.content.textKey, "Qk");
    EXPECT_EQ(m.content.bundlePrefixLength, 12u);

    // The hot-update keys split into three groups: location, manifest and download. Two of them
    // change name on the way: Version becomes contentVersion and Revision becomes
    // packagedRevision.
    EXPECT_EQ(m.hotUpdate.location.url, "http://127.0.0.1:9/u");
    EXPECT_TRUE(m.hotUpdate.location.editorHotUpdateTest);
    EXPECT_EQ(m.hotUpdate.location.contentVersion, 7);
    EXPECT_EQ(m.hotUpdate.manifest.publicKey, "ab");
    EXPECT_TRUE(m.hotUpdate.manifest.allowUnsigned);
    EXPECT_EQ(m.hotUpdate.manifest.packagedRevision, 5);
    EXPECT_EQ(m.hotUpdate.download.minBytesPerSecond, 11);
    EXPECT_EQ(m.hotUpdate.download.minRateSeconds, 12);
    // The deadline is compared with a floating-point literal. Exact equality is fine here, as a
    // small whole number such as 13 has an exact representation.
    EXPECT_EQ(m.hotUpdate.download.deadlineSeconds, 13.0);
    EXPECT_EQ(m.hotUpdate.download.maxConnectionsPerHost, 3);

    EXPECT_EQ(m.net.dispatchMaxMessages, 21);
    // The plain number 22 from the file must arrive as a duration in milliseconds, not in seconds.
    EXPECT_EQ(m.net.dispatchMaxTime, std::chrono::milliseconds(22));
    EXPECT_EQ(m.net.queueMaxMessages, 23u);
    // Megabytes become bytes by a shift of 20 bits: 24 gives 25,165,824. The cast comes first so
    // that the shift is done in size_t and not in int.
    EXPECT_EQ(m.net.queueMaxBytes, std::size_t(24) << 20);

    // The same conversion for the script memory limit: 25 MB is 26,214,400 bytes. The call timeout
    // below is in seconds, unlike the network dispatch time.
    EXPECT_EQ(m.script.memoryLimit, std::size_t(25) << 20);
    EXPECT_EQ(m.script.callTimeout, std::chrono::seconds(27));

    // The three service strings differ from one another, so two swapped identifiers would be
    // noticed.
    EXPECT_EQ(m.services.admobUnitId, "ad");
    EXPECT_EQ(m.services.audienceNetworkPlacementId, "an");
    EXPECT_EQ(m.services.appsFlyerDevKey, "af");
    EXPECT_EQ(m.services.logFilesKept, 26u);
    EXPECT_EQ(m.physics.maxContacts, 28);
}

// Objects made without settings (in tests, say) behave as a build without build.json.
TEST(ModuleSettings, ABuildWithoutKeysGivesEveryModuleTheDefaultsOfItsOwnSettings) {
    // The settings are built directly, without Parse, so these are the defaults of BuildSettings
    // itself. The version text is compared with a literal, while the module values below are
    // compared with freshly made module settings.
    const ModuleSettings m = ModuleSettings::From(BuildSettings{});
    EXPECT_EQ(m.applicationVersion, "1.0");

    // Comparing with the module's own object instead of a literal ties two sets of defaults
    // together: changing one without the other fails here.
    const ResEncoder::Settings content;
    EXPECT_EQ(m.content.textKey, content.textKey);
    EXPECT_EQ(m.content.bundlePrefixLength, content.bundlePrefixLength);

    // A field added to one of the three hot-update groups needs its own line here, because the
    // groups are compared member by member.
    const HotUpdateSettings hotUpdate;
    EXPECT_EQ(m.hotUpdate.location.url, hotUpdate.location.url);
    EXPECT_EQ(m.hotUpdate.location.editorHotUpdateTest, hotUpdate.location.editorHotUpdateTest);
    EXPECT_EQ(m.hotUpdate.location.contentVersion, hotUpdate.location.contentVersion);
    EXPECT_EQ(m.hotUpdate.manifest.publicKey, hotUpdate.manifest.publicKey);
    EXPECT_EQ(m.hotUpdate.manifest.allowUnsigned, hotUpdate.manifest.allowUnsigned);
    EXPECT_EQ(m.hotUpdate.manifest.packagedRevision, hotUpdate.manifest.packagedRevision);
    EXPECT_EQ(m.hotUpdate.download.minBytesPerSecond, hotUpdate.download.minBytesPerSecond);
    EXPECT_EQ(m.hotUpdate.download.minRateSeconds, hotUpdate.download.minRateSeconds);
    EXPECT_EQ(m.hotUpdate.download.deadlineSeconds, hotUpdate.download.deadlineSeconds);
    EXPECT_EQ(m.hotUpdate.download.maxConnectionsPerHost, hotUpdate.download.maxConnectionsPerHost);

    // The defaults are compared after conversion, so the durations and byte counts of both sides
    // must agree, not just the numbers in the file.
    const ProtocolLimits net;
    EXPECT_EQ(m.net.dispatchMaxMessages, net.dispatchMaxMessages);
    EXPECT_EQ(m.net.dispatchMaxTime, net.dispatchMaxTime);
    EXPECT_EQ(m.net.queueMaxMessages, net.queueMaxMessages);
    EXPECT_EQ(m.net.queueMaxBytes, net.queueMaxBytes);

    // Temporaries are enough here, since each comparison needs a single field.
    EXPECT_EQ(m.script.memoryLimit, ScriptSettings{}.memoryLimit);
    EXPECT_EQ(m.script.callTimeout, ScriptSettings{}.callTimeout);

    const ServiceSettings services;
    EXPECT_EQ(m.services.admobUnitId, services.admobUnitId);
    EXPECT_EQ(m.services.audienceNetworkPlacementId, services.audienceNetworkPlacementId);
    EXPECT_EQ(m.services.appsFlyerDevKey, services.appsFlyerDevKey);
    EXPECT_EQ(m.services.logFilesKept, services.logFilesKept);

    EXPECT_EQ(m.physics.maxContacts, platform::PhysicsLimits{}.maxContacts);
}

}  // namespace
}  // namespace tavimoor::app
