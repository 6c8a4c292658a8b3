/*
 * Drives a VideoPlayer through simulated frames of 0.1 s along two routes to playback: a clip
 * assigned directly, and a URL whose JSON descriptor is loaded over later frames. A Recorder
 * hooked to the player's callbacks turns them into strings, so a test can compare the order of
 * events as well as the time and frame reached. The hooks go in before Play or Prepare, because an
 * event sent before they are attached would be missed.
 */
#include "platform/scene/VideoPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::Simulated;

struct Recorder {
    std::vector<std::string> events;
    // The lambdas keep a pointer to this recorder, so it must stay at the same address while the
    // player can still call them.
    void attach(VideoPlayer& p) {
        p.prepareCompleted = [this](VideoPlayer&) { events.push_back("prepared"); };
        p.started = [this](VideoPlayer&) { events.push_back("started"); };
        p.loopPointReached = [this](VideoPlayer&) { events.push_back("end"); };
        p.errorReceived = [this](VideoPlayer&, const std::string& m) { events.push_back("error: " + m); };
    }
};

TEST(VideoPlayer, AClipPlaysOnTheGameClockAndReportsItsEnd) {
    World world(Simulated(0.1));
    auto* player = GameObject::Create("Screen")->AddComponent<VideoPlayer>();
    player->clip = std::make_shared<VideoClip>(VideoClip{1.0, 10, 320, 180});
    Recorder r;
    r.attach(*player);
    player->Play();
    EXPECT_TRUE(player->isPrepared()) << "a clip is ready at once";
    world.Run(6);  // the first frame shows time 0, five more advance half a second
    EXPECT_NEAR(player->time(), 0.5, 1e-6);
    EXPECT_EQ(player->frame(), 5);
    EXPECT_EQ(player->frameCount(), 10u);
    player->Pause();
    world.Run(3);
    EXPECT_NEAR(player->time(), 0.5, 1e-6) << "paused";
    EXPECT_TRUE(player->isPaused());
    player->Play();
    // Five frames cover the remaining half second and the other five show that time stays put. At
    // 10 frames a second, 1.0 s would give index 10, so the index is held at 9.
    world.Run(10);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->time(), 1.0, 1e-6) << "held at the end";
    EXPECT_EQ(player->frame(), 9) << "the last frame";
    EXPECT_EQ(r.events, (std::vector<std::string>{"prepared", "started", "started", "end"}));

    r.events.clear();
    player->Stop();
    player->isLooping = true;
    player->playbackSpeed = 2;
    player->Play();
    // Crossing the end of a 1 s clip twice gives two end events and leaves 0.2 s. Stop does not
    // bring a second prepared event.
    world.Run(12);  // 1 + 11 frames at twice the speed: 2.2 s of clip
    EXPECT_EQ(r.events, (std::vector<std::string>{"started", "end", "end"}));
    EXPECT_NEAR(player->time(), 0.2, 1e-6);
}

TEST(VideoPlayer, AUrlIsPreparedFromItsDescriptorOrReportsWhy) {
    testing::TempDir dir;
    const auto good = dir.write("intro.json", R"({"length": 2, "frameRate": 25, "width": 640, "height": 360})");
    const auto bad = dir.write("bad.json", R"({"frameRate": 25})");
    World world(Simulated(0.1));
    auto* player = GameObject::Create("Screen")->AddComponent<VideoPlayer>();
    Recorder r;
    r.attach(*player);
    player->source = VideoSource::Url;
    player->url = "file://" + good.string();
    player->Play();
    // Preparation may take several frames; the limit of 50 makes a failure end the wait instead of
    // hanging.
    for (int i = 0; i < 50 && !player->isPrepared(); ++i) world.RunFrame();
    ASSERT_TRUE(player->isPrepared());
    EXPECT_EQ(player->frameCount(), 50u);
    EXPECT_EQ(player->width(), 640);
    EXPECT_TRUE(player->isPlaying()) << "Play before prepared plays once prepared";

    auto* other = GameObject::Create("Other")->AddComponent<VideoPlayer>();
    Recorder e;
    e.attach(*other);
    other->source = VideoSource::Url;
    other->url = "file://" + bad.string();
    other->Prepare();
    for (int i = 0; i < 50 && e.events.empty(); ++i) world.RunFrame();
    ASSERT_EQ(e.events.size(), 1u);
    EXPECT_NE(e.events[0].find("\"length\" is missing"), std::string::npos) << e.events[0];
    EXPECT_FALSE(other->isPrepared());

    e.events.clear();
    other->url = "file://" + (dir.path() / "missing.json").string();
    other->Prepare();
    for (int i = 0; i < 50 && e.events.empty(); ++i) world.RunFrame();
    // The check below indexes the list, so an empty one must stop the test here.
    ASSERT_EQ(e.events.size(), 1u);
    EXPECT_EQ(e.events[0].rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace platform
