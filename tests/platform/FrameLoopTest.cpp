// The frame loop's clocks: fixed steps for a given dt, time scale, real-clock pacing, Quit, and the
// main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/world/Application.h"
#include "platform/world/GameObject.h"
#include "platform/world/MainThreadQueue.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// Drives World frame by frame and checks how its clocks, its fixed steps and its queue of posted
// jobs behave. Most tests use a simulated clock that moves by a given dt each frame, which makes
// step counts and times exact enough to compare; one test uses the real clock to check pacing. A
// counting component records the calls it gets, and the parameterised test compares those counts
// with a table. The last tests post jobs to the main-thread queue, from other threads and after
// the World has gone.
class StepCounter : public Component {
public:
    StepCounter() {
        SetWantsFixedUpdate(true);
        SetWantsUpdate(true);
    }
    int fixedSteps = 0;
    int updates = 0;
    std::vector<float> fixedDeltas;

protected:
    void FixedUpdate() override {
        ++fixedSteps;
        // Inside FixedUpdate, deltaTime is the length of the fixed step and not of the frame. The
        // values are kept so that the test can compare each with 0.02, whatever dt the frame had.
        fixedDeltas.push_back(Time::deltaTime());
    }
    void Update() override { ++updates; }
};

// One row of the table: expectedSteps is dt * frames / 0.02, the game time divided by the fixed
// step. For dt 0.1 and 7 frames, 0.7 s gives 35 steps.
struct StepCase {
    double dt;
    int frames;
    int expectedSteps;
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, RunAsManyStepsAsGameTimeRequires) {
    const StepCase c = GetParam();
    World world(testing::Simulated(c.dt));
    auto* counter = GameObject::Create("C")->AddComponent<StepCounter>();
    for (int i = 0; i < c.frames; ++i) world.RunFrame();
    EXPECT_EQ(counter->fixedSteps, c.expectedSteps);
    EXPECT_EQ(counter->updates, c.frames);
    // The tolerance leaves room for rounding in the summed time. The step count above has none, so
    // that rounding must not cost or add a step.
    EXPECT_NEAR(Time::time(), c.dt * c.frames, 1e-9);
    for (float d : counter->fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Dts, FixedSteps,
                         ::testing::Values(StepCase{0.02, 10, 10},     // one step per frame
                                           StepCase{0.05, 10, 25},     // 2.5 steps per frame
                                           StepCase{0.01, 10, 5},      // a step every other frame
                                           StepCase{0.1, 7, 35},       // 0.7 s summed in floating point
                                           StepCase{1.0 / 60, 60, 50},  // one second at 60 fps
                                           // Long runs: rounding in the summed game time must
                                           // neither lose nor add a step.
                                           StepCase{1.0 / 60, 36000, 30000},  // ten minutes at 60 fps
                                           StepCase{1.0 / 30, 9000, 15000},   // five minutes at 30 fps
                                           StepCase{0.013, 10000, 6500}       // 130 s, no step a whole number of frames
                                           ));

TEST(FrameLoop, TimeScaleSlowsGameTimeButNotRealTime) {
    World world(testing::Simulated(0.1));
    auto* counter = GameObject::Create("C")->AddComponent<StepCounter>();
    world.RunFrame();
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 4; ++i) world.RunFrame();
    // The first frame runs at full scale and the next four at half, so game time is 0.1 + 4 * 0.05
    // = 0.3 s, while unscaled time is 5 * 0.1 = 0.5 s. Fixed steps follow game time: 0.3 / 0.02 =
    // 15.
    EXPECT_NEAR(Time::time(), 0.1 + 4 * 0.05, 1e-9);
    EXPECT_NEAR(Time::unscaledTime(), 0.5, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 0.5, 1e-9);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_EQ(counter->fixedSteps, 15);

    Time::SetTimeScale(0);
    world.RunFrame();
    EXPECT_EQ(counter->fixedSteps, 15);  // paused game time runs no fixed step
    // A paused frame still counts: 1 + 4 + 1 = 6.
    EXPECT_EQ(Time::frameCount(), 6);
    EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
}

TEST(FrameLoop, QuitEndsRunAfterTheCurrentFrame) {
    World world(testing::Simulated(0.02));
    class Quitter : public Component {
    public:
        Quitter() { SetWantsUpdate(true); }
        int updates = 0;
    protected:
        void Update() override {
            // Quit is called during the third Update. That frame is completed and counted, so Run
            // returns 3 although 100 frames were allowed.
            if (++updates == 3) Application::Quit();
        }
    };
    auto* q = GameObject::Create("Q")->AddComponent<Quitter>();
    EXPECT_EQ(world.Run(100), 3);
    EXPECT_EQ(q->updates, 3);
    EXPECT_TRUE(Application::isQuitting());
}

TEST(FrameLoop, RunStopsAfterMaxFrames) {
    World world(testing::Simulated(0.02));
    EXPECT_EQ(world.Run(5), 5);
    EXPECT_EQ(Time::frameCount(), 5);
}

TEST(FrameLoop, RealClockIsPacedToTheTargetFrameRate) {
    // A World made without options runs on the real clock, so Run has to wait between frames to
    // keep to the target rate.
    World world;
    Application::SetTargetFrameRate(100);
    EXPECT_EQ(Application::targetFrameRate(), 100);
    const auto begin = std::chrono::steady_clock::now();
    world.Run(5);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Five frames at 100 per second take at least 50 ms; 1 ms is allowed for timer precision.
    // There is no upper limit, since a busy machine may take longer.
    EXPECT_GE(elapsed, 5 * 0.01 - 1e-3);  // frames never run faster than asked
    EXPECT_GE(Time::realtimeSinceStartup(), 0.04);
    EXPECT_GT(Time::deltaTime(), 0.0f);
}

TEST(FrameLoop, SimulatedClockNeverSleeps) {
    World world(testing::Simulated(5.0));
    // At one frame per second, a loop that slept would need about three seconds for three frames
    // and miss the two-second limit below. Simulated time still moves by the full 3 * 5 = 15 s.
    Application::SetTargetFrameRate(1);
    const auto begin = std::chrono::steady_clock::now();
    world.Run(3);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_NEAR(Time::realtimeSinceStartup(), 15.0, 1e-9);
    // The wall clock alone reads the machine's time, which goes on between frames too.
    const double wall = Time::wallClockSinceStartup();
    EXPECT_LT(wall, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(Time::wallClockSinceStartup(), wall + 0.019);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 15.0, 1e-9);
}

TEST(FrameLoop, MainThreadQueueRunsPostsFromOtherThreadsOnceAFrame) {
    World world(testing::Simulated(0.02));
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> ran{0};
    std::atomic<bool> offMain{false};
    // Shared ownership lets the queue outlive the World, which the last test relies on.
    std::shared_ptr<MainThreadQueue> queue = world.mainThreadQueueShared();
    std::vector<std::thread> threads;
    // Four threads post 250 jobs each, 1000 in all. Both ran and offMain are atomic, so the counts
    // stay valid even if a job wrongly runs on one of the posting threads.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                queue->Post([&] {
                    if (std::this_thread::get_id() != mainThread) offMain = true;
                    ++ran;
                });
        });
    // Joining first makes sure that every post is in the queue before the frame drains it; the
    // zero below shows that Post itself runs nothing.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran.load(), 0);
    world.RunFrame();
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_FALSE(offMain.load());

    // A job that posts again runs its follow-up in the next frame, not in the same drain.
    int chain = 0;
    queue->Post([&] {
        ++chain;
        queue->Post([&] { ++chain; });
    });
    world.RunFrame();
    EXPECT_EQ(chain, 1);
    world.RunFrame();
    EXPECT_EQ(chain, 2);
}

TEST(FrameLoop, PostsAfterTheWorldIsGoneAreDropped) {
    std::shared_ptr<MainThreadQueue> queue;
    {
        World world(testing::Simulated(0.02));
        queue = world.mainThreadQueueShared();
    }
    bool ran = false;
    queue->Post([&] { ran = true; });
    // Drain returns the number of jobs it ran. Zero means the late post was dropped, not kept for
    // later.
    EXPECT_EQ(queue->Drain(), 0u);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform
