// Frame tasks: the waits, nesting, waiting for another task, ownership, Invoke/CancelInvoke and
// exceptions.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/world/GameObject.h"
#include "platform/world/Task.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::LogCapture;

// A component with no behaviour of its own: tasks need an owner.
class Host : public Component {};

// Marks a flag when destroyed, to see a task's locals go away.
struct Sentinel {
    // Borrowed, so the flag must outlive the task whose frame holds the sentinel.
    bool* flag;
    ~Sentinel() { *flag = true; }
};

// Counts after each wait, so the counter is 0 right after the start and then equals the frames
// run, up to the limit. The pointer is kept across frames and its target must outlive the task.
Task countFrames(int* counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        ++*counter;
    }
}

// Stores the number of the frame in which the wait ended; 0 therefore means it is still waiting.
Task waitGame(double seconds, long long* resumedAt) {
    co_await Seconds{seconds};
    *resumedAt = Time::frameCount();
}

Task waitReal(double seconds, long long* resumedAt) {
    co_await RealSeconds{seconds};
    *resumedAt = Time::frameCount();
}

struct Fixture {
    // Declared first, so the world exists before the object is created and is destroyed after the
    // fixture has let go of it. Each frame lasts 0.1 s.
    World world{testing::Simulated(0.1)};
    std::shared_ptr<GameObject> go = GameObject::Create("Owner");
    Host* host = go->AddComponent<Host>();
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }
};

TEST(Task, StartRunsToTheFirstWaitAndNextFrameResumesOncePerFrame) {
    Fixture f;
    std::vector<std::string> steps;
    // The body takes its data as a parameter, which is copied into the coroutine's frame. A
    // capture would stay in the lambda object and be lost if that went before the task.
    auto body = [](std::vector<std::string>* s) -> Task {
        s->push_back("begin");
        co_await NextFrame{};
        s->push_back("frame " + std::to_string(Time::frameCount()));
        co_await NextFrame{};
        s->push_back("frame " + std::to_string(Time::frameCount()));
    };
    TaskHandle h = f.host->StartTask(body(&steps));
    // No frame has run yet: StartTask itself carries the body to its first wait.
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    f.frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "frame 1", "frame 2"}));
    EXPECT_TRUE(h.isDone());
}

TEST(Task, SecondsFollowScaledGameTimeAndRealSecondsDoNot) {
    Fixture f;
    Time::SetTimeScale(0.5f);
    long long game = 0, real = 0;
    f.host->StartTask(waitGame(0.2, &game));  // 0.05 of game time per frame: frame 4
    f.host->StartTask(waitReal(0.2, &real));  // 0.1 of real time per frame: frame 2
    f.frames(5);
    EXPECT_EQ(game, 4);
    EXPECT_EQ(real, 2);
}

TEST(Task, WaitsStartedDuringUpdateResumeInTheNextFrameEvenWhenAlreadyDue) {
    // Started from Update, before the task phase of the same frame.
    class Starter : public Component {
    public:
        Starter() { SetWantsUpdate(true); }
        // Frame numbers are not negative, so -1 means that the wait has not resumed.
        long long zeroSeconds = -1, zeroReal = -1;
    protected:
        void Update() override {
            // Starts the waits in the first frame only; repeating this in frame 2 would start
            // further waits on the same variables.
            if (Time::frameCount() != 1) return;
            StartTask(waitGame(0, &zeroSeconds));
            StartTask(waitReal(0, &zeroReal));
        }
    };
    Fixture f;
    auto* s = f.go->AddComponent<Starter>();
    f.frames(1);
    EXPECT_EQ(s->zeroSeconds, -1);
    EXPECT_EQ(s->zeroReal, -1);
    f.frames(1);
    EXPECT_EQ(s->zeroSeconds, 2);
    EXPECT_EQ(s->zeroReal, 2);
}

TEST(Task, AwaitingATaskRunsItNestedAndPassesItsException) {
    Fixture f;
    std::vector<std::string> steps;
    auto inner = [](std::vector<std::string>* s, bool fail) -> Task {
        s->push_back("inner start");
        co_await NextFrame{};
        if (fail) throw std::runtime_error("inner failed");
        s->push_back("inner end");
    };
    // Captures inner, so this lambda object has to stay alive while the task runs; it does, as a
    // local of the test.
    auto outer = [inner](std::vector<std::string>* s) -> Task {
        co_await inner(s, false);
        s->push_back("after first");
        try {
            co_await inner(s, true);
        } catch (const std::runtime_error& e) {
            s->push_back(std::string("caught ") + e.what());
        }
    };
    TaskHandle h = f.host->StartTask(outer(&steps));
    // Frame 1 ends the first inner task and starts the second at once. In frame 2 that one throws,
    // and the exception comes out of the co_await, where outer catches it. The third frame adds
    // nothing.
    f.frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner start", "inner end", "after first", "inner start",
                                               "caught inner failed"}));
    EXPECT_TRUE(h.isDone());
}

TEST(Task, AwaitingAHandleWaitsForAnotherStartedTask) {
    Fixture f;
    int frames = 0;
    TaskHandle worker = f.host->StartTask(countFrames(&frames, 3));
    long long doneAt = 0;
    auto waiter = [](TaskHandle other, long long* at) -> Task {
        co_await other;
        *at = Time::frameCount();
    };
    TaskHandle w = f.host->StartTask(waiter(worker, &doneAt));
    f.frames(2);
    EXPECT_EQ(doneAt, 0);
    f.frames(1);
    EXPECT_TRUE(worker.isDone());
    EXPECT_EQ(doneAt, 3);  // the waiter comes after the worker in the same task phase

    // Waiting for a task that is already done does not suspend.
    bool ran = false;
    auto quick = [](TaskHandle other, bool* flag) -> Task {
        co_await other;
        *flag = true;
    };
    f.host->StartTask(quick(worker, &ran));
    EXPECT_TRUE(ran);
}

TEST(Task, DestroyingTheOwnerStopsItsTasksAndFreesTheirLocals) {
    Fixture f;
    bool freed = false;
    int frames = 0;
    auto body = [](bool* flag, int* n) -> Task {
        // Lives in the coroutine's frame. The loop below has no exit, so the flag can be set only
        // when that frame is destroyed.
        Sentinel s{flag};
        for (;;) {
            co_await NextFrame{};
            ++*n;
        }
    };
    TaskHandle h = f.host->StartTask(body(&freed, &frames));
    f.frames(2);
    World::Destroy(f.go.get());
    f.frames(1);  // the task still runs in the frame of the Destroy call
    EXPECT_TRUE(h.isDone());
    EXPECT_TRUE(freed);
    const int seen = frames;
    f.frames(3);
    EXPECT_EQ(frames, seen);
    EXPECT_EQ(seen, 3);
    // The fixture still holds the object, so the pointer remains usable after Destroy. The
    // returned handle is already done.
    EXPECT_TRUE(f.host->StartTask(countFrames(&frames, 1)).isDone());  // a dead owner starts nothing
}

TEST(Task, StopAllTasksAndStopFromInsideTheTask) {
    Fixture f;
    int a = 0, b = 0;
    f.host->StartTask(countFrames(&a, 100));
    f.host->StartTask(countFrames(&b, 100));
    f.frames(2);
    f.host->StopAllTasks();
    f.frames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);

    // A task stopping itself ends at its next suspension instead of destroying a running frame.
    auto self = [](TaskHandle* me, int* n) -> Task {
        for (;;) {
            ++*n;
            // The handle is read through a pointer because it is assigned only after StartTask
            // returns. The first pass runs inside StartTask, but the second comes in frame 1, when
            // the handle is set.
            if (*n == 2) me->Stop();
            co_await NextFrame{};
        }
    };
    TaskHandle h;
    int n = 0;
    h = f.host->StartTask(self(&h, &n));
    f.frames(4);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(h.isDone());
}

TEST(Task, InvokeRunsOnceAfterGameTimeAndCancelInvokeStopsOnlyInvokes) {
    Fixture f;
    int calls = 0;
    int frames = 0;
    // At 0.1 s per frame this is due in the third frame, at 0.3 s.
    f.host->Invoke([&] { ++calls; }, 0.25);
    // Runs for ten frames, exactly as many as the test plays (2 + 1 + 3 + 4), so the last check
    // would notice a single lost one.
    f.host->StartTask(countFrames(&frames, 10));
    EXPECT_TRUE(f.host->IsInvoking());
    f.frames(2);
    EXPECT_EQ(calls, 0);
    f.frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(f.host->IsInvoking());
    f.frames(3);
    EXPECT_EQ(calls, 1);

    f.host->Invoke([&] { ++calls; }, 0.1);
    f.host->Invoke([&] { ++calls; }, 0.5);
    f.host->CancelInvoke();
    EXPECT_FALSE(f.host->IsInvoking());
    // Reaches 0.4 s, past the first cancelled call. The second would not be due yet, so for that
    // one the IsInvoking check is what counts.
    f.frames(4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frames, 10);  // the ordinary task was not cancelled
}

TEST(Task, ExceptionEscapingATaskIsLoggedAndOthersGoOn) {
    // Constructed before the fixture, so it goes on capturing until the world is gone.
    LogCapture logs;
    Fixture f;
    auto failing = []() -> Task {
        co_await NextFrame{};
        throw std::runtime_error("task went wrong");
    };
    int frames = 0;
    // The body waits first, so the exception arises in a frame and not in this call. It ends only
    // this task: the counter beside it still gets its three frames.
    TaskHandle bad = f.host->StartTask(failing());
    f.host->StartTask(countFrames(&frames, 3));
    f.frames(3);
    EXPECT_TRUE(bad.isDone());
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(logs.contains(LogType::Exception, "task went wrong"));
    EXPECT_EQ(logs.count(LogType::Exception), 1);
}

}  // namespace
}  // namespace platform
