// Every fetch stops at a cap fit for what it fetches: an endless answer (a server that never stops
// sending, file:///dev/zero) fails at that cap, long before it fills the memory.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "boot/GameVersion.h"
#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "platform/io/WebRequest.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/GameObject.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::PlatformKind;

// 65536 KiB, that is 64 MiB, in the unit of ChildRun::extraKiB.
constexpr long kLittleKiB = 64 * 1024;  // far below the 1 GiB an uncapped fetch reaches

// The announced length is 5 GiB (5 x 2^30), the same amount the servers below are given to send.
// Without a length the body ends when the connection closes, so the client can notice its size
// just by counting what arrives.
std::string endlessHead(bool announced) {
    return announced ? "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\nConnection: close\r\n\r\n"
                     : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
}

TEST(FetchCap, AnEndlessVersionFileFailsAtItsCap) {
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        // The server belongs to the test process and is started before the fork; the child is
        // merely its client.
        TrickleServer flood(endlessHead(announced), std::string(64 * 1024, 'x'), std::chrono::milliseconds(0), uint64_t{5} << 30);
        TempDir dir;
        Source::Sample(1, "one").Pack(dir.path / "src", dir.path / "content");
        // The child's status tells the outcomes apart: 0 is the expected refusal, 1 an exception,
        // 2 a claimed upgrade, 3 a failure without the message about the cap.
        const ChildRun run = InChild([&] {
            LogCapture log;
            Booted boot(dir.path / "content", dir.path / "data", PlatformKind::Android, 1, flood.Url());
            // Long enough for the cap to be reached first. A time-out would leave the cap message
            // out of the log and end with status 3.
            GameVersion::Instance()->TimeOut = 5;
            if (GameVersion::Instance()->CheckNeedUpgrade()) return 2;
            const std::string cap = "the body is larger than " + std::to_string(GameVersion::kMaxVersionFileBytes) + " bytes";
            return log.Contains(platform::LogType::Warning, cap) ? 0 : 3;
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_LT(run.extraKiB, kLittleKiB);
        // 64 MiB against the 5 GiB on offer. The bound is loose because bytes can be sent into
        // socket buffers without being read by the client.
        EXPECT_LT(flood.BytesSent(), uint64_t{64} << 20) << "the body was not read to its end";
    }
}

// What a video player reports for its descriptor `url`, run in a child process.
ChildRun prepareVideo(const std::string& url, std::string* event) {
    TempDir dir;
    // The child works on its own copy of the memory, so a string set there never reaches the
    // parent. The event text travels back through this file, in a folder the parent owns.
    const std::string eventFile = (dir.path / "event.txt").string();
    ChildRun run = InChild([&] {
        platform::WorldOptions options;
        options.fixedDeltaTime = 0.02;
        platform::World world(options);
        auto* player = platform::GameObject::Create("Screen")->AddComponent<platform::VideoPlayer>();
        std::string seen;
        player->errorReceived = [&](platform::VideoPlayer&, const std::string& m) { seen = m; };
        player->source = platform::VideoSource::Url;
        player->url = url;
        player->Prepare();
        const auto start = std::chrono::steady_clock::now();
        // Ends on an error, on a prepared player or after 20 real seconds. In the last two cases
        // `seen` can be empty, and the caller's search for the cap message then fails.
        while (seen.empty() && !player->isPrepared() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            world.RunFrame();
        WriteFile(eventFile, seen);
        // Says merely that the child got to its end; the verdict is in the event text.
        return 0;
    });
    *event = ReadFile(eventFile);
    return run;
}

TEST(FetchCap, AnEndlessVideoDescriptorFailsAtItsCap) {
    TrickleServer flood(endlessHead(false), std::string(64 * 1024, 'x'), std::chrono::milliseconds(0), uint64_t{5} << 30);
    // The same cap has to hold for a local file and for a network answer, neither of which states
    // a length.
    for (const std::string& url : {std::string("file:///dev/zero"), flood.Url() + "/intro.json"}) {
        SCOPED_TRACE(url);
        std::string event;
        const ChildRun run = prepareVideo(url, &event);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(event.find("the body is larger than " + std::to_string(platform::VideoPlayer::kMaxDescriptorBytes)),
                  std::string::npos)
            << event;
        EXPECT_LT(run.extraKiB, kLittleKiB);
    }
}

TEST(FetchCap, ARequestThatNamesNoCapGetsTheSmallDefault) {
    const ChildRun run = InChild([&] {
        auto request = platform::WebRequest::Get("file:///dev/zero");
        while (!request->isDone()) platform::WebRequest::WaitAndPoll(10);
        // The whole message is compared, so another error, or none, gives status 2.
        return request->error() == "the body is larger than " + std::to_string(platform::WebRequest::kDefaultMaxBodyBytes) + " bytes"
                   ? 0 : 2;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(run.extraKiB, kLittleKiB);
}

TEST(FetchCap, AScriptsBundleDownloadIsCappedAtTheManifestSize) {
    TempDir dir;
    Source::Sample(1, "one").Pack(dir.path / "src", dir.path / "content");
    LogCapture log;
    Nginx nginx(dir.path / "served");
    Booted boot(dir.path / "content", dir.path / "data", PlatformKind::Android, 1, nginx.Url());
    // Known only after the boot, whose first frame loads the local manifest.
    const int64_t size = BundleVersion::bundleVersionDic.find("ui.ab")->Size;
    // One byte more than the manifest allows is the smallest body that must be refused. Because
    // the served file is replaced and the manifest is not, the cap can come from nothing but the
    // manifest's size.
    WriteFile(dir.path / "served/AssetBundles/1/Android/ui.ab", std::string(static_cast<size_t>(size) + 1, 'x'));
    auto request = BundleDownloader::Instance()->Download("ui.ab");
    while (!request->isDone()) platform::WebRequest::WaitAndPoll(10);
    EXPECT_EQ(request->error(), "the body is larger than " + std::to_string(size) + " bytes");

    // A name the manifest does not list has no size to use as a cap, so the request comes back
    // already finished, with an error.
    auto unknown = BundleDownloader::Instance()->Download("none.ab");
    EXPECT_TRUE(unknown->isDone()) << "not fetched at all";
    EXPECT_TRUE(unknown->hasError());
}

}  // namespace
}  // namespace tavimoor
