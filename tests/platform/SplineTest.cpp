// Splines: the shapes (straight lines, Bézier, Catmull-Rom through the nodes), closing then
// reversing, stored paths from the packaged resources, and spline tweens with their orientations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "platform/tween/SplineTween.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenMath.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace platform::tween {
namespace {

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The fractions at which a path comes nearest to each of `points`, sampled finely.
std::vector<float> passes(const Spline& s, const std::vector<Vector3>& points) {
    std::vector<float> at;
    for (const Vector3& p : points) {
        float best = 0, bestD = 1e30f;
        // Takes 2001 samples so that both ends are included. The strict comparison keeps the
        // earliest of equal distances, so on a closed path the shared end node maps to the start.
        for (int i = 0; i <= 2000; ++i) {
            const float t = i / 2000.0f;
            const float d = Length(s.GetPoint(t) - p);
            if (d < bestD) bestD = d, best = t;
        }
        // Sampling is much finer than this limit: on a path about 14 long, samples at constant
        // speed are 0.007 apart.
        EXPECT_LT(bestD, 0.02f) << "the path misses a node";
        at.push_back(best);
    }
    return at;
}

// A right triangle with sides AB = 4, BC = 3 and CA = 5, which gives the straight paths
// whole-number lengths.
const Vector3 A{0, 0, 0}, B{4, 0, 0}, C{4, 3, 0};

TEST(Spline, ShapesFollowTheOptionsAndTheNodeCount) {
    const Spline lines({A, B, C}, true, true);  // straight lines win over Bézier
    EXPECT_EQ(lines.shape(), Spline::Shape::StraightLines);
    EXPECT_FLOAT_EQ(lines.length(), 7);
    expectNear(lines.GetPoint(2 / 7.0f), {2, 0, 0});  // constant speed: by length
    // Five units along: four to reach B, then one towards C.
    expectNear(lines.GetPoint(5 / 7.0f), {4, 1, 0});

    const Spline quad({A, {2, 2, 0}, {4, 0, 0}}, true);
    EXPECT_EQ(quad.shape(), Spline::Shape::QuadraticBezier);
    // The middle of a quadratic curve weighs its nodes 1, 2, 1 over 4, so y = 2 × 2 / 4 = 1.
    expectNear(quad.GetPoint(0.5f), {2, 1, 0});  // symmetric: half the length is the curve's middle
    const Spline cubic({A, {0, 2, 0}, {4, 2, 0}, {4, 0, 0}}, true);
    EXPECT_EQ(cubic.shape(), Spline::Shape::CubicBezier);
    // The middle of a cubic weighs its nodes 1, 3, 3, 1 over 8: y = (3 × 2 + 3 × 2) / 8 = 1.5 and
    // x = (3 × 4 + 4) / 8 = 2.
    expectNear(cubic.GetPoint(0.5f), {2, 1.5f, 0});
    expectNear(cubic.GetPoint(1), {4, 0, 0});

    const std::vector<Vector3> five{A, B, C, {0, 3, 0}, {0, 6, 1}};
    const Spline smooth(five, true);  // five nodes: no Bézier possible
    EXPECT_EQ(smooth.shape(), Spline::Shape::CatmullRom);
    const std::vector<float> at = passes(smooth, five);
    // The curve must meet its nodes in the order given, not merely pass near each.
    for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]);
    EXPECT_GT(smooth.length(), 13);  // longer than its chords (4 + 3 + 4 + 3.16)

    // A single node and a coordinate that is not a number are both refused at construction.
    EXPECT_THROW(Spline({A}), std::invalid_argument);
    EXPECT_THROW(Spline({A, {NAN, 0, 0}}), std::invalid_argument);
}

TEST(Spline, CloseThenReverseRunsTheClosedPathTheOtherWayRound) {
    for (const bool straight : {true, false}) {
        SCOPED_TRACE(straight ? "straight lines" : "Catmull-Rom");
        Spline s({A, B, C}, false, straight);
        // The order matters. Closing appends A to give A, B, C, A, and reversing that still starts
        // at A; reversing first would make the path start and end at C.
        s.ClosePath();
        s.Reverse();
        EXPECT_TRUE(s.closed());
        ASSERT_EQ(s.nodes().size(), 4u);
        EXPECT_EQ(s.nodes(), (std::vector<Vector3>{A, C, B, A}));
        const std::vector<float> at = passes(s, {A, C, B});
        EXPECT_LT(at[1], at[2]) << "C comes before B";
        expectNear(s.GetPoint(0), A);
        expectNear(s.GetPoint(1), A);
        if (straight) {
            EXPECT_FLOAT_EQ(s.length(), 12);  // the closing segment (A to C, 5) is part of it
            // Halfway along the first segment, which is 5 long and runs from A to C.
            expectNear(s.GetPoint(2.5f / 12), {2, 1.5f, 0});
        }
    }
}

TEST(Spline, StoredPathsComeFromThePackagedResources) {
    testing::TempDir dir;
    // Packs the accepted spellings into one file: comments, a blank line, commas, a plus sign and
    // a Windows line ending. Three nodes must come out.
    dir.write("resources/Assets/Resources/SplinePath/walk.spline",
              "# the cat's walk\n0 0 0\n\n4, 0, 0   # corner\n+4 3 -0.5\r\n");
    dir.write("resources/Assets/Resources/SplinePath/bad.spline", "0 0 0\n1 2\n");
    dir.write("resources/Assets/Resources/SplinePath/one.spline", "1 2 3\n");
    World world(testing::Simulated(0.25, dir.path()));
    const Spline walk = Spline::Load("walk", false, true);
    EXPECT_EQ(walk.nodes(), (std::vector<Vector3>{A, B, {4, 3, -0.5f}}));
    EXPECT_THROW(Spline::Load("missing"), std::runtime_error);
    // Names a file that does exist once the dots are resolved, so it is the form of the name that
    // is refused.
    EXPECT_THROW(Spline::Load("../SplinePath/walk"), std::runtime_error);
    EXPECT_THROW(Spline::Load(""), std::runtime_error);
    try {
        // The second line has two numbers where three are needed, and the error must say which
        // line that is.
        Spline::Load("bad");
        ADD_FAILURE() << "a malformed path loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    // The file is well formed but holds one node. Loading reports this as a runtime_error, unlike
    // the constructor's invalid_argument.
    EXPECT_THROW(Spline::Load("one"), std::runtime_error);
    // A line with four numbers is refused as well, not cut down to three.
    EXPECT_THROW(Spline::ParseNodes("1 2 3 4\n5 6 7\n"), std::runtime_error);
    EXPECT_THROW(Spline::ParseNodes("1 2 x\n5 6 7\n"), std::runtime_error);
}

TEST(Spline, TweensMoveAlongThePathAndTurnToFaceIt) {
    World world(testing::Simulated(0.25));
    auto go = GameObject::Create("Cat");
    Transform& tr = go->transform();
    auto path = std::make_shared<Spline>(std::vector<Vector3>{A, B, C}, false, true);
    path->ClosePath();
    path->Reverse();  // A, C, B, A: 12 long
    auto walk = std::make_shared<SplineTween>();
    // Twelve units in 3 s is 4 units per second, so each frame of 0.25 s moves the object one
    // unit. The direction from A to C is (0.8, 0.6).
    walk->Init(tr, path, 3, false, SplineOrientation::TwoDimensional);
    walk->Start();
    world.RunFrame();  // a quarter of a second: 1 unit from A towards C
    expectNear(tr.position(), {0.8f, 0.6f, 0});
    // The heading of the segment from A to C, about 36.87 degrees, converted from radians.
    expectNear(EulerAngles(tr.rotation()), {0, 0, std::atan2(3.0f, 4.0f) * 57.2957795f});
    for (int i = 0; i < 4; ++i) world.RunFrame();  // 5 units: at C, about to go down to B
    expectNear(tr.position(), C);
    world.RunFrame();
    expectNear(tr.position(), {4, 2, 0});
    // Straight down is -90 degrees, which the Euler angles report as 270.
    expectNear(EulerAngles(tr.rotation()), {0, 0, 270});
    // Twelve frames in all, exactly the 3 s of the tween, which ends back at the start of the
    // closed path.
    for (int i = 0; i < 6; ++i) world.RunFrame();
    expectNear(tr.position(), A);
    EXPECT_EQ(walk->state(), TweenState::Finished);

    // Three dimensions, local coordinates, relative to where the object stands.
    auto parent = GameObject::Create("Parent");
    tr.SetParent(&parent->transform(), false);
    parent->transform().localPosition = {100, 0, 0};
    tr.localPosition = {1, 1, 1};
    tr.localRotation = {};
    // The first two nodes coincide, so the first segment has no length and no direction. The
    // facing has to come from the segment that does move.
    auto line = std::make_shared<Spline>(std::vector<Vector3>{A, {0, 0, 0}, {2, 0, 0}}, false, true);
    auto fly = std::make_shared<SplineTween>();
    // Relative adds the path to the local position at the start, (1, 1, 1). A quarter of the 2
    // units is 0.5, giving 1.5 locally and 101.5 in the world through the parent.
    fly->Init(tr, line, 1, true, SplineOrientation::ThreeDimensional).SetRelative(true);
    fly->Start();
    world.RunFrame();
    expectNear(tr.localPosition, {1.5f, 1, 1});
    // Forward is the local z axis, so turning to face the path carries +z onto +x.
    expectNear(tr.localRotation * Vector3{0, 0, 1}, {1, 0, 0});  // facing +x
    expectNear(tr.position(), {101.5f, 1, 1});
}

}  // namespace
}  // namespace platform::tween
