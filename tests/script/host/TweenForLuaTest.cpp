/*
 * Steps tweens built by TweenForLua through a simulated World with 0.1 s frames and checks where
 * the Transform stands after a known number of them. Building and starting are separate steps, so
 * the tests move the object in between to see which moment the start value comes from. The last
 * test needs no world and compares enum conversions by number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../../platform/TestSupport.h"
#include "platform/tween/Ease.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "script/TweenForLua.h"

namespace tavimoor {
namespace {

using namespace platform;
namespace tw = platform::tween;

// Degrees between two rotations. The absolute value is needed because q and -q are the same
// rotation, and the clamp keeps rounding above 1 from making acos return NaN. For turns of 10 and
// 90 degrees about z the dot is cos 40, so the result is 80.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(1.0f, d)) * 180 / 3.14159265f;
}

TEST(TweenForLua, RotationStartersTweenFromTheRotationAtTheCall) {
    World world(platform::testing::Simulated(0.1));
    auto go = GameObject::Create("Cat");
    Transform& t = go->transform();
    const Quaternion atCall = Quaternion::Euler(0, 0, 10);
    const Quaternion to = Quaternion::Euler(0, 0, 90);
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        t.localRotation = atCall;
        auto tween = local ? TweenForLua::LocalRotationTo(t, to, 1) : TweenForLua::RotationTo(t, to, 1);
        t.localRotation = Quaternion::Euler(0, 0, 60);  // turned between the call and the start
        tween->Start();
        world.RunFrame();
        // At an even pace one frame covers 8 of the 80 degrees. Had the start been read at Start,
        // the object would still be near 60, about 50 degrees off.
        EXPECT_LT(AngleBetween(t.localRotation, atCall), 10.0f) << "one frame in: near the rotation at the call";
        for (int i = 0; i < 12; ++i) world.RunFrame();
        EXPECT_LT(AngleBetween(t.localRotation, to), 1e-2f);
    }

    // A transform starter, not started, leaves its transform alone; started, it reads the start then.
    t.localPosition = {1, 2, 3};
    auto move = TweenForLua::PositionTo(t, {5, 2, 3}, 1);
    world.RunFrame();
    EXPECT_EQ(t.localPosition, (Vector3{1, 2, 3}));
    t.localPosition = {3, 2, 3};
    move->Start();
    world.RunFrame();
    // Started from x = 3, an even pace gives 3.2 after one frame; a start kept from the call would
    // give about 1.4.
    EXPECT_GT(t.localPosition.x, 3.0f);
    EXPECT_LT(t.localPosition.x, 3.5f);
}

TEST(TweenForLua, PathNodesToClosesThenReverses) {
    World world(platform::testing::Simulated(0.1));
    auto go = GameObject::Create("Walker");
    Transform& t = go->transform();
    const std::vector<Vector3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto tween = TweenForLua::PathNodesTo(t, square, false, true, true, 4, true, false, tw::SplineOrientation::None);
    const auto& nodes = tween->spline()->nodes();
    EXPECT_TRUE(tween->spline()->closed());
    EXPECT_EQ(nodes, (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}))
        << "closed (start appended), then the order reversed: the closing segment comes first";
    EXPECT_NEAR(tween->spline()->length(), 4, 1e-4);
    EXPECT_EQ(t.localPosition, (Vector3{0, 0, 0})) << "not started";
    tween->Start();
    for (int i = 0; i < 10; ++i) world.RunFrame();  // 1 s of 4: the first side, run backwards
    EXPECT_NEAR(t.position().x, 0, 1e-3);
    EXPECT_NEAR(t.position().y, 1, 1e-3);
    // That makes 50 frames, 5 s of a 4 s tween, so it rests on the last node, the origin again.
    for (int i = 0; i < 40; ++i) world.RunFrame();
    EXPECT_NEAR(t.position().x, 0, 1e-3);
    EXPECT_NEAR(t.position().y, 0, 1e-3);
}

TEST(TweenForLua, EaseAndLoopKindsKeepTheirNumbers) {
    EXPECT_EQ(TweenForLua::GetTweenEaseType(TweenEaseType::Punch), tw::EaseType::Punch);
    EXPECT_EQ(TweenForLua::GetTweenEaseType(TweenEaseType::BounceInOut), tw::EaseType::BounceInOut);
    for (int i = 0; i < tw::kEaseTypeCount; ++i)
        EXPECT_EQ(static_cast<int>(TweenForLua::GetTweenEaseType(static_cast<TweenEaseType>(i))), i);
    EXPECT_EQ(TweenForLua::GetTweenLoopType(TweenLoopType::PingPong), tw::LoopType::PingPong);
    // A number outside the known kinds throws instead of being cast through.
    EXPECT_THROW(TweenForLua::GetTweenEaseType(static_cast<TweenEaseType>(32)), std::invalid_argument);
    EXPECT_THROW(TweenForLua::GetTweenLoopType(static_cast<TweenLoopType>(3)), std::invalid_argument);
}

}  // namespace
}  // namespace tavimoor
