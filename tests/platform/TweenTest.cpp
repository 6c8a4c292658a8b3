// Tweens on the simulated clock: a tween not started leaves its target alone, pass, loop and
// ping-pong timing, delay and time scales, start value and relative mode, control operations,
// callbacks, follow-ups, the manager's queries and stops, destroyed targets, recycling (without
// allocating), spring tweens and timed actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "TestSupport.h"
#include "platform/io/Assets.h"
#include "platform/tween/ActionTween.h"
#include "platform/tween/SpringTween.h"
#include "platform/tween/Targets.h"
#include "platform/tween/TweenManager.h"
#include "platform/widgets/Text.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform::tween {
namespace {

using testing::LogCapture;

// 0.25 s frames: every clock sum below is exact in binary.
constexpr double kDt = 0.25;

struct Fixture {
    World world{testing::Simulated(kDt)};
    std::shared_ptr<GameObject> go = GameObject::Create("Mover");
    Transform& tr = go->transform();
    TweenManager& manager = TweenManager::Instance();

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }
    // A linear tween of the local x from 0 to 10 over one second, not started. Not from the pool,
    // so that it can be looked at after it finished.
    std::shared_ptr<TransformTween> moveX(float duration = 1) {
        tr.localPosition = {};
        auto t = std::make_shared<TransformTween>();
        t->Init(tr, TransformProperty::LocalPosition, {10, 0, 0}, duration);
        return t;
    }
    float x() const { return tr.localPosition.x; }
};

TEST(Tween, ATweenStartedAfterTheManagerWentIdleStillRuns) {
    Fixture f;
    f.moveX(0.5f)->Start();
    f.frames(4);
    ASSERT_TRUE(f.manager.idle());  // the frame no longer advances it
    auto again = f.moveX(1);
    again->Start();
    f.frames(2);
    EXPECT_FLOAT_EQ(f.x(), 5);
    f.frames(3);
    EXPECT_FLOAT_EQ(f.x(), 10);
}

TEST(Tween, NotStartedLeavesTheTargetAlone) {
    Fixture f;
    f.tr.localPosition = {1, 2, 3};
    auto move = f.manager.TakeTransformTween();
    move->Init(f.tr, TransformProperty::LocalPosition, {10, 0, 0}, 0.5f);
    auto label = f.go->AddComponent<Text>();
    const Color before = label->color;
    auto fade = f.manager.TakeValueTween<float>();
    fade->Init(AlphaOf(TextColorTarget(*label)), 0, 0.5f).SetFrom(1);
    f.frames(8);
    EXPECT_EQ(f.tr.localPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(label->color, before);
    EXPECT_EQ(move->state(), TweenState::Idle);
    EXPECT_FALSE(f.manager.IsTweening(&f.tr));
    EXPECT_EQ(f.manager.runningCount(), 0u);
}

TEST(Tween, OnePassAdvancesByTheFrameTimeAndCompletesOnTheFrameItArrives) {
    Fixture f;
    auto t = f.moveX();
    long long completedAt = -1;
    int completions = 0;
    t->SetOnComplete([&](Tween&) {
        completedAt = Time::frameCount();
        ++completions;
    });
    t->Start();
    EXPECT_TRUE(t->IsRunning());
    EXPECT_EQ(f.x(), 0);  // nothing moves before a frame
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        f.frames(1);
        xs.push_back(f.x());
    }
    EXPECT_EQ(xs, (std::vector<float>{2.5f, 5, 7.5f, 10, 10, 10}));
    EXPECT_EQ(completedAt, 4);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsRunning());
}

TEST(Tween, LoopAndPingPongTiming) {
    struct Case {
        const char* name;
        LoopType type;
        int count;
        float loopDelay;
        std::vector<float> xs;  // after each frame
        std::vector<long long> loopFrames;
        long long completeFrame;  // -1: still running after the frames
    } cases[] = {
        {"none ignores the count", LoopType::None, 3, 0.5f, {2.5f, 5, 7.5f, 10, 10}, {}, 4},
        {"restart twice", LoopType::RestartFromBeginning, 2, 0, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10, 10}, {4}, 8},
        {"restart with a rest between", LoopType::RestartFromBeginning, 2, 0.5f,
         {2.5f, 5, 7.5f, 10, 10, 0, 2.5f, 5, 7.5f, 10, 10}, {4}, 10},
        {"ping-pong there and back", LoopType::PingPong, 2, 0, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0}, {4}, 8},
        {"ping-pong three passes", LoopType::PingPong, 3, 0,
         {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5, 7.5f, 10, 10}, {4, 8}, 12},
        {"ping-pong for ever", LoopType::PingPong, Tween::kInfiniteLoops, 0,
         {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5, 7.5f, 10, 7.5f}, {4, 8, 12}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto t = f.moveX();
        std::vector<long long> loops;
        long long completed = -1;
        t->SetLoops(c.type, c.count, c.loopDelay)
            .SetOnLoop([&](Tween&) { loops.push_back(Time::frameCount()); })
            .SetOnComplete([&](Tween&) { completed = Time::frameCount(); });
        t->Start();
        std::vector<float> xs;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            f.frames(1);
            xs.push_back(f.x());
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(loops, c.loopFrames);
        EXPECT_EQ(completed, c.completeFrame);
    }
}

TEST(Tween, DelayTimeScaleAndRealTime) {
    Fixture f;
    Time::SetTimeScale(0.5f);
    auto game = f.moveX();
    game->SetDelay(0.25f);
    auto real = f.manager.TakeTransformTween();
    auto other = GameObject::Create("Other");
    real->Init(other->transform(), TransformProperty::LocalPosition, {10, 0, 0}, 1).SetIgnoreTimeScale(true);
    auto fast = f.manager.TakeTransformTween();
    auto third = GameObject::Create("Third");
    fast->Init(third->transform(), TransformProperty::LocalPosition, {10, 0, 0}, 1).SetTimeScale(2);
    game->Start();
    real->Start();
    fast->Start();
    f.frames(2);  // game time 0.25: the delay is just over
    EXPECT_EQ(f.x(), 0);
    EXPECT_EQ(other->transform().localPosition.x, 5);  // real time 0.5
    EXPECT_EQ(third->transform().localPosition.x, 5);  // game time 0.25, twice as fast
    f.frames(2);
    EXPECT_EQ(f.x(), 2.5f);
    EXPECT_EQ(other->transform().localPosition.x, 10);
    Time::SetTimeScale(0);
    f.frames(4);
    EXPECT_EQ(f.x(), 2.5f);  // game time stands still
}

TEST(Tween, StartValueIsReadWhenTheDelayEndsUnlessSetAndRelativeAddsToIt) {
    Fixture f;
    auto t = f.moveX();
    t->SetDelay(0.5f);
    t->Start();
    f.frames(1);
    f.tr.localPosition = {6, 0, 0};  // moved during the delay
    f.frames(2);                     // the delay ends, then 0.25 s of play
    EXPECT_EQ(f.x(), 7);
    EXPECT_EQ(t->from(), (Vector3{6, 0, 0}));
    f.manager.StopAll();

    auto set = f.moveX();
    set->SetFrom({-10, 0, 0});
    set->Start();
    f.frames(2);
    EXPECT_EQ(f.x(), 0);
    f.manager.StopAll();

    f.tr.localPosition = {1, 1, 1};
    auto rel = f.manager.TakeTransformTween();
    rel->Init(f.tr, TransformProperty::LocalPosition, {2, 0, 0}, 1).SetRelative(true);
    rel->Start();
    f.frames(4);
    EXPECT_EQ(f.tr.localPosition, (Vector3{3, 1, 1}));
}

TEST(Tween, PauseResumeJumpReverseAndStop) {
    Fixture f;
    auto t = f.moveX();
    int completions = 0;
    t->SetOnComplete([&](Tween&) { ++completions; });
    t->Start();
    f.frames(1);
    t->Pause();
    EXPECT_FALSE(t->IsRunning());
    f.frames(3);
    EXPECT_EQ(f.x(), 2.5f);
    t->Resume();
    f.frames(1);
    EXPECT_EQ(f.x(), 5);
    t->JumpTo(0.75f);
    EXPECT_EQ(f.x(), 7.5f);  // applied at once
    t->Reverse();
    f.frames(2);
    EXPECT_EQ(f.x(), 2.5f);
    f.frames(1);
    EXPECT_EQ(f.x(), 0);
    EXPECT_EQ(completions, 1);  // a reversed tween completes at its start
    EXPECT_EQ(t->state(), TweenState::Finished);

    auto s = f.moveX();
    bool called = false;
    s->SetOnComplete([&](Tween&) { called = true; });
    s->Start();
    f.frames(1);
    s->Stop();
    f.frames(2);
    EXPECT_EQ(f.x(), 2.5f);
    EXPECT_FALSE(called);

    auto c = f.moveX();
    c->SetLoops(LoopType::PingPong, 3).SetOnComplete([&](Tween&) { called = true; });
    c->Start();
    f.frames(1);
    c->Stop(true);
    EXPECT_EQ(f.x(), 10);  // where three ping-pong passes end
    EXPECT_TRUE(called);

    // A finished tween that no pool owns can be played again (from where its target is now).
    f.tr.localPosition = {};
    c->Start();
    f.frames(1);
    EXPECT_EQ(f.x(), 2.5f);
}

TEST(Tween, FollowUpContextAndManagerQueries) {
    Fixture f;
    auto first = f.moveX(0.5f);
    auto back = f.manager.TakeTransformTween();
    back->Init(f.tr, TransformProperty::LocalPosition, {0, 0, 0}, 0.5f);
    first->SetNext(back);
    const int window = 0;
    first->SetContext(&window);
    auto label = f.go->AddComponent<Text>();
    auto fade = std::make_shared<ValueTween<Color>>();
    fade->Init(TextColorTarget(*label), Color{1, 0, 0, 1}, 10).SetContext(&window);
    first->Start();
    fade->Start();
    EXPECT_EQ(f.manager.runningCount(), 2u);
    EXPECT_EQ(f.manager.TweensOf(&f.tr).size(), 1u);
    EXPECT_EQ(f.manager.TweensOf(label).size(), 1u);
    EXPECT_EQ(f.manager.TweensWithContext(&window).size(), 2u);
    f.frames(2);
    EXPECT_EQ(f.x(), 10);
    EXPECT_TRUE(back->IsRunning());  // the follow-up starts on completion, first advances next frame
    f.frames(1);
    EXPECT_EQ(f.x(), 5);
    EXPECT_EQ(f.manager.StopTweensWithContext(&window), 1);  // back has no context
    EXPECT_FALSE(fade->IsRunning());
    EXPECT_EQ(f.manager.StopTweensOf(&f.tr, true), 1);
    EXPECT_EQ(f.x(), 0);
    EXPECT_EQ(f.manager.runningCount(), 0u);
    EXPECT_EQ(f.manager.StopAll(), 0);
}

TEST(Tween, ADestroyedTargetStopsTheTweenWithoutTouchingIt) {
    Fixture f;
    auto doomed = GameObject::Create("Doomed");
    std::weak_ptr<GameObject> watch = doomed;
    auto t = std::make_shared<TransformTween>();
    t->Init(doomed->transform(), TransformProperty::LocalScale, {3, 3, 3}, 1);
    auto label = doomed->AddComponent<Text>();
    auto fade = std::make_shared<ValueTween<float>>();
    fade->Init(AlphaOf(TextColorTarget(*label)), 0, 1);
    auto material = std::make_shared<Material>("m");
    auto glow = std::make_shared<ValueTween<float>>();
    glow->Init(MaterialFloatTarget(*material, "_Glow"), 1, 1);
    bool called = false;
    for (Tween* x : {static_cast<Tween*>(t.get()), static_cast<Tween*>(fade.get()), static_cast<Tween*>(glow.get())}) {
        x->SetOnComplete([&](Tween&) { called = true; });
        x->Start();
    }
    f.frames(1);
    World::Destroy(doomed.get());
    World::Destroy(material.get());
    doomed.reset();
    label = nullptr;
    f.frames(1);  // destroyed at the end of this frame
    EXPECT_TRUE(watch.expired()) << "a tween must not keep its target's memory";
    f.frames(1);
    for (Tween* x : {static_cast<Tween*>(t.get()), static_cast<Tween*>(fade.get()), static_cast<Tween*>(glow.get())})
        EXPECT_EQ(x->state(), TweenState::Finished);
    EXPECT_FALSE(called);
    EXPECT_EQ(f.manager.runningCount(), 0u);
    // An absent target is refused when the tween is made.
    EXPECT_THROW(MaterialFloatTarget(*material, "_Glow"), std::invalid_argument);
    EXPECT_THROW(f.manager.TakeValueTween<float>()->Init(nullptr, 1, 1), std::invalid_argument);
}

// Times a tween cannot run on are refused in the form the script binding uses for its numbers, and
// the tween keeps what it had.
TEST(Tween, RefusedTimesAreNamedInTheFormOfEveryRefusedNumber) {
    Fixture f;
    auto t = f.moveX(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { t->SetDelay(-1); }, "invalid value for the tween delay: -1 is not a finite number of seconds >= 0"},
        {[&] { t->SetDuration(nan); }, "invalid value for the tween duration: nan is not a finite number of seconds >= 0"},
        {[&] { t->SetLoops(LoopType::PingPong, 2, -0.5f); },
         "invalid value for the tween loop delay: -0.5 is not a finite number of seconds >= 0"},
        {[&] { t->SetTimeScale(-2); }, "invalid value for the tween time scale: -2 is not a finite number >= 0"},
        {[&] { t->JumpTo(std::numeric_limits<float>::infinity()); }, "invalid value for the tween jump time: inf is not a finite number"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "taken: " << message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    t->Start();
    f.frames(4);  // one second of two
    EXPECT_NEAR(f.tr.localPosition.x, 5, 0.3) << "the duration stayed 2 s";
}

TEST(Tween, FinishedPooledTweensAreReusedWithoutAllocating) {
    Fixture f;
    auto cycle = [&] {
        auto t = f.manager.TakeTransformTween();
        Tween* raw = t.get();
        t->Init(f.tr, TransformProperty::LocalPosition, {1, 0, 0}, 0.25f).SetEase(EaseType::BounceOut);
        t->Start();
        t.reset();  // the holder lets go; the manager keeps it while it runs
        f.frames(1);
        return raw;
    };
    auto kept = f.manager.TakeTransformTween();
    kept->Init(f.tr, TransformProperty::LocalPosition, {1, 0, 0}, 0.25f).Start();
    f.frames(2);  // finished and back in its pool
    EXPECT_THROW(kept->Start(), std::logic_error) << "a holder that kept a recycled tween must hear of it";
    Tween* first = cycle();
    EXPECT_EQ(first, kept.get());
    kept.reset();
    f.frames(1);  // the finished tween goes back to its pool
    EXPECT_EQ(f.manager.pooledCount(), 1u);
    long allocations;
    Tween* second;
    {
        testing::CountAllocations counter;
        second = cycle();
        f.frames(1);
        allocations = counter.count();
    }
    EXPECT_EQ(second, first);
    EXPECT_EQ(allocations, 0);

    // A reused tween starts from the defaults, not from its last settings.
    auto t = f.manager.TakeTransformTween();
    EXPECT_EQ(t.get(), first);
    EXPECT_EQ(t->ease(), EaseType::Linear);
    EXPECT_EQ(t->state(), TweenState::Idle);
    EXPECT_EQ(t->transform(), nullptr);

    // Value tweens are pooled only while recycling is on.
    auto v = f.manager.TakeValueTween<float>();
    auto label = f.go->AddComponent<Text>();
    v->Init(AlphaOf(TextColorTarget(*label)), 0, 0.25f).Start();
    Tween* pooled = v.get();
    v.reset();
    f.frames(2);
    EXPECT_EQ(f.manager.TakeValueTween<float>().get(), pooled);
    f.manager.SetRecycleTweens(false);
    auto w = f.manager.TakeValueTween<float>();
    w->Init(AlphaOf(TextColorTarget(*label)), 0, 0.25f).Start();
    std::weak_ptr<Tween> gone = w;
    w.reset();
    f.frames(2);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(f.manager.pooledCount(), 0u);
}

// The manager keeps the per-frame state of its tweens in an array of its own that grows, is
// compacted as tweens finish, and takes in tweens started by callbacks after each walk: through all
// of it every tween must keep its own timeline, and a finished one must still tell where it ended.
TEST(Tween, TimelinesSurviveTheManagerGrowingAndCompactingItsRecords) {
    Fixture f;
    struct Values {
        float v[120] = {};
    };
    auto values = std::make_shared<Values>();
    std::vector<std::shared_ptr<ValueTween<float>>> tweens(120);
    std::vector<double> startedAt(120, -1);
    double now = 0;
    auto make = [&](int i) {
        auto t = std::make_shared<ValueTween<float>>();
        t->Init(MakeProperty<float>(values, [i](const Values& o) { return o.v[i]; },
                                    [i](Values& o, float x) { o.v[i] = x; }),
                static_cast<float>(i + 1), 0.25f * static_cast<float>(i % 4 + 1));
        tweens[static_cast<size_t>(i)] = t;
        return t;
    };
    auto start = [&](int i) {
        make(i)->Start();
        startedAt[static_cast<size_t>(i)] = now;
    };
    // The first 40 now, 40 more after a frame (the array grows under running tweens); every second
    // one of the first 40 starts a follow-up from its completion callback, in the middle of a walk.
    for (int i = 0; i < 40; ++i) {
        start(i);
        if (i % 2 == 0)
            tweens[static_cast<size_t>(i)]->SetOnComplete([&, i](Tween&) {
                make(80 + i / 2)->Start();
                startedAt[static_cast<size_t>(80 + i / 2)] = now + kDt;  // first advances next frame
            });
    }
    for (int frame = 1; frame <= 12; ++frame) {
        f.frames(1);
        now += kDt;
        if (frame == 1)
            for (int i = 40; i < 80; ++i) start(i);
        for (int i = 0; i < 100; ++i) {
            if (startedAt[static_cast<size_t>(i)] < 0) continue;
            const float duration = 0.25f * static_cast<float>(i % 4 + 1);
            const double played = now - startedAt[static_cast<size_t>(i)];
            const double expected = (i + 1) * std::min(1.0, played / duration);
            ASSERT_NEAR(values->v[i], expected, 1e-4) << "tween " << i << " at frame " << frame;
            if (played >= duration) {
                EXPECT_EQ(tweens[static_cast<size_t>(i)]->state(), TweenState::Finished);
                EXPECT_DOUBLE_EQ(tweens[static_cast<size_t>(i)]->elapsed(), duration);
            }
        }
    }
    EXPECT_EQ(f.manager.runningCount(), 0u);
}

// A running number tween writes from copies of its values held for the frames of a pass: a new
// end value, start value or target must reach the very next frame, also across a loop boundary.
TEST(Tween, ChangesToARunningNumberTweenReachItsNextFrame) {
    Fixture f;
    struct Slots {
        float a = 0, b = 0;
    };
    auto slots = std::make_shared<Slots>();
    auto slotA = MakeProperty<float>(slots, [](const Slots& s) { return s.a; }, [](Slots& s, float v) { s.a = v; });
    auto slotB = MakeProperty<float>(slots, [](const Slots& s) { return s.b; }, [](Slots& s, float v) { s.b = v; });
    auto t = std::make_shared<ValueTween<float>>();
    t->Init(slotA, 10, 1).SetLoops(LoopType::RestartFromBeginning, Tween::kInfiniteLoops);
    t->Start();
    f.frames(2);
    EXPECT_FLOAT_EQ(slots->a, 5);
    t->SetTo(20);
    f.frames(1);
    EXPECT_FLOAT_EQ(slots->a, 15);
    f.frames(2);  // into the second pass
    EXPECT_FLOAT_EQ(slots->a, 5);
    t->SetFrom(4);
    f.frames(1);
    EXPECT_FLOAT_EQ(slots->a, 12);
    t->Init(slotB, 8, 1);
    f.frames(1);
    EXPECT_FLOAT_EQ(slots->b, 7);
    EXPECT_FLOAT_EQ(slots->a, 12);
}

TEST(Tween, CallbacksThatThrowOrStartTweensDoNotDisturbTheFrame) {
    LogCapture log;
    Fixture f;
    auto t = f.moveX(0.25f);
    auto other = GameObject::Create("Other");
    auto started = f.manager.TakeTransformTween();
    started->Init(other->transform(), TransformProperty::LocalPosition, {1, 0, 0}, 0.5f);
    t->SetOnComplete([&](Tween&) {
        started->Start();
        throw std::runtime_error("callback failed");
    });
    t->Start();
    f.frames(1);
    EXPECT_TRUE(log.contains(LogType::Exception, "callback failed"));
    EXPECT_EQ(f.x(), 10);
    EXPECT_TRUE(started->IsRunning());
    EXPECT_EQ(other->transform().localPosition.x, 0);  // started inside the update: moves from the next one
    f.frames(1);
    EXPECT_EQ(other->transform().localPosition.x, 0.5f);
}

TEST(Tween, EulerAndRotationTweens) {
    Fixture f;
    f.tr.localRotation = Quaternion::Euler(0, 0, 30);
    auto spin = f.manager.TakeTransformTween();
    spin->Init(f.tr, TransformProperty::LocalEulers, {0, 0, 90}, 1);
    spin->Start();
    f.frames(2);
    EXPECT_NEAR(spin->from().z, 30, 1e-3);
    EXPECT_NEAR(EulerAngles(f.tr.localRotation).z, 60, 1e-3);

    // A rotation tween with its start value taken now, not when it starts.
    auto turn = std::make_shared<ValueTween<Quaternion>>();
    turn->Init(RotationTarget(f.tr, false), Quaternion::Euler(0, 90, 0), 1).SetFrom(f.tr.rotation());
    const Quaternion atCall = f.tr.rotation();
    f.manager.StopAll();
    f.tr.localRotation = Quaternion::Euler(45, 0, 0);
    turn->Start();
    f.frames(4);
    const Quaternion end = Quaternion::Euler(0, 90, 0);
    const Quaternion now = f.tr.rotation();
    EXPECT_NEAR(std::abs(now.x * end.x + now.y * end.y + now.z * end.z + now.w * end.w), 1, 1e-5);
    EXPECT_EQ(turn->from(), atCall);

    // Euler angles read back give the same rotation.
    for (const Vector3 e : {Vector3{10, 20, 30}, Vector3{-80, 170, -5}, Vector3{90, 30, 0}, Vector3{0, 0, 359}}) {
        const Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
        const Vector3 back = EulerAngles(q);
        const Quaternion r = Quaternion::Euler(back.x, back.y, back.z);
        for (const Vector3 v : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}) {
            const Vector3 a = q * v, b = r * v;
            // Looking straight up (x = 90) costs float precision.
            EXPECT_NEAR(a.x, b.x, 1e-3);
            EXPECT_NEAR(a.y, b.y, 1e-3);
            EXPECT_NEAR(a.z, b.z, 1e-3);
        }
    }
}

TEST(Tween, RectTransformAndMaterialTargets) {
    Fixture f;
    auto ui = GameObject::CreateUI("Panel");
    RectTransform& rect = *ui->rectTransform();
    rect.SetAnchoredPosition3D({0, 0, 4});
    auto move = std::make_shared<ValueTween<Vector3>>();
    move->Init(AnchoredPosition3DTarget(rect), {8, -8, 0}, 1).SetEase(EaseType::QuadIn);
    auto size = std::make_shared<ValueTween<Vector2>>();
    size->Init(SizeDeltaTarget(rect), {200, 50}, 1);
    auto material = std::make_shared<Material>("m");
    material->SetColor("_Color", {1, 1, 1, 1});
    auto alpha = std::make_shared<ValueTween<float>>();
    alpha->Init(AlphaOf(MaterialColorTarget(*material, "_Color")), 0, 1);
    move->Start();
    size->Start();
    alpha->Start();
    f.frames(2);
    EXPECT_EQ(rect.anchoredPosition(), (Vector2{2, -2}));  // QuadIn at 0.5
    EXPECT_EQ(rect.localPosition.z, 3);
    EXPECT_EQ(rect.sizeDelta(), (Vector2{150, 75}));
    EXPECT_EQ(material->GetColor("_Color"), (Color{1, 1, 1, 0.5f}));
}

TEST(Tween, SpringsSettleOnTheEndValue) {
    Fixture f;
    auto label = f.go->AddComponent<Text>();
    label->color = {0, 0, 0, 1};
    auto spring = std::make_shared<SpringTween<Color>>();
    spring->Init(TextColorTarget(*label), Color{1, 0, 0, 1}, 2, 0.3f);
    bool done = false;
    spring->SetOnComplete([&](Tween&) { done = true; });
    spring->Start();
    float most = 0;
    for (int i = 0; i < 40 && !done; ++i) {
        f.frames(1);
        most = std::max(most, label->color.r);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));
    EXPECT_GT(most, 1.2f);  // under-damped: it overshoots first
}

TEST(Tween, TimedActionsRunOnTimeAndEndWithTheirOwner) {
    Fixture f;
    std::vector<long long> calls;
    RunAfter(0.5f, [&] { calls.push_back(Time::frameCount()); });
    std::vector<float> progress;
    auto owner = GameObject::Create("Owner");
    RunFor(1, [&](float p) { progress.push_back(p); }, owner.get());
    f.frames(2);
    World::Destroy(owner.get());
    f.frames(4);
    EXPECT_EQ(calls, (std::vector<long long>{2}));
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f}));  // the frame it is destroyed still runs
}

}  // namespace
}  // namespace platform::tween
