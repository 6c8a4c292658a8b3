/*
 * Steps a simulated world in frames of one fixed step each and checks how colliders and bodies
 * behave on top of Box2D. Most scenes are put together from box(), which gives an object with a
 * collider and no body; adding a Rigidbody2D afterwards makes it move. ContactLog notes the
 * contact callbacks its object receives together with the frame, so tests can compare counts and
 * order after the run. Queries are called directly between frames, and the last tests feed in
 * shapes, masses and heaps that the physics has to refuse or limit. A World has to exist before
 * any object is created.
 */
#include "platform/physics/Physics2D.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::Simulated;

// Frames of exactly one fixed step each, so that frame n is fixed step n.
constexpr double kStep = 0.02;

// Counts the contact callbacks its object receives, with the fixed step of each.
class ContactLog : public Component, public PhysicsCallbacks2D {
public:
    // With one fixed step to a frame, frame doubles as the step number. The collider is a bare
    // pointer that does not keep its object alive, so it may be compared while that collider
    // exists but not followed after it is destroyed.
    struct Entry {
        std::string what;
        int64_t frame;
        Collider2D* other;
    };
    std::vector<Entry> entries;

    void OnCollisionEnter2D(const Collision2D& c) override { add("collision enter", c.collider); }
    void OnCollisionExit2D(const Collision2D& c) override { add("collision exit", c.collider); }
    void OnTriggerEnter2D(Collider2D* other) override { add("trigger enter", other); }
    void OnTriggerExit2D(Collider2D* other) override { add("trigger exit", other); }

    int count(const std::string& what) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Entry& e : entries) n += e.what == what;
        return n;
    }

private:
    void add(const std::string& what, Collider2D* other) { entries.push_back({what, Time::frameCount(), other}); }
};

// The position is the centre and size holds full edge lengths, so a box of height 1 at y = 0 has
// its top at 0.5. Without a Rigidbody2D it stays put, as the ground in these tests does.
std::shared_ptr<GameObject> box(const std::string& name, Vector2 at, Vector2 size) {
    auto go = GameObject::Create(name);
    go->transform().localPosition = {at.x, at.y, 0};
    go->AddComponent<BoxCollider2D>()->SetSize(size);
    return go;
}

TEST(Physics2D, AFallingBodyMeetsTheGroundAtThePredictedStepAndRestsOnIt) {
    World world(Simulated(kStep));
    auto ground = box("Ground", {0, 0}, {10, 1});  // top at y = 0.5
    auto crate = box("Crate", {0, 5}, {1, 1});      // bottom at y = 4.5
    auto* body = crate->AddComponent<Rigidbody2D>();
    auto* log = crate->AddComponent<ContactLog>();

    // The same semi-implicit Euler steps Box2D takes: the first step that brings the two boxes
    // within their skins (two polygon radii) of each other.
    const double g = 9.81;
    double y = 5, v = 0;
    int predicted = 0;
    for (int n = 1; n < 500 && predicted == 0; ++n) {
        // Velocity is updated before position, and the position uses the new velocity. The other
        // order would lag behind the simulation and could shift the predicted step.
        v -= g * kStep;
        y += v * kStep;
        // Subtracts half the crate's height and the ground's top at 0.5, which leaves the gap
        // between the two faces. With Box2D's default radius of 0.01 the gap has to fall below
        // 0.02: after step 44 the centre is at about 1.115, after step 45 at about 0.939, so the
        // prediction is 45.
        if (y - 0.5 - 0.5 < 2 * b2_polygonRadius) predicted = n;
    }
    ASSERT_GT(predicted, 0);

    // The 60 steps after the predicted contact, 1.2 seconds, give the crate time to settle before
    // its height and speed are checked.
    world.Run(predicted + 60);
    ASSERT_EQ(log->count("collision enter"), 1);
    EXPECT_NEAR(static_cast<double>(log->entries.front().frame), predicted, 1.0);
    EXPECT_EQ(log->entries.front().other, ground->GetComponent<BoxCollider2D>());
    // The ground's top at 0.5 plus half the crate's height.
    EXPECT_NEAR(crate->transform().position().y, 1.0, 0.02) << "resting on the ground's top";
    EXPECT_NEAR(body->velocity().y, 0.0, 0.05);
    EXPECT_EQ(log->count("collision exit"), 0);
}

TEST(Physics2D, RaysMeetTheNearestColliderAndMasksAndTriggersAreHonoured) {
    World world(Simulated(kStep));
    auto near = box("Near", {3, 0}, {1, 1});
    auto far = box("Far", {6, 0}, {1, 1});
    auto sensor = box("Sensor", {1.5f, 0}, {0.5f, 4});
    sensor->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
    near->layer = 3;

    // The sensor's left face is at 1.5 - 0.25 = 1.25. The distance comes back in world units and
    // is not halved by the direction's length of 2.
    auto hit = Physics2D::Raycast({0, 0}, {2, 0});  // the direction need not be a unit vector
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->gameObject(), sensor.get()) << "triggers are hit by default";
    EXPECT_NEAR(hit->distance, 1.25, 1e-3);

    // The sensor still lies nearest on the ray, but queries from here on pass through it, so the
    // next hit is the near box with its left face at 3 - 0.5 = 2.5. The normal points back towards
    // the origin of the ray.
    Physics2D::SetQueriesHitTriggers(false);
    hit = Physics2D::Raycast({0, 0}, {1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->gameObject(), near.get());
    EXPECT_NEAR(hit->point.x, 2.5, 1e-3);
    EXPECT_NEAR(hit->normal.x, -1, 1e-3);

    // The results come ordered from near to far, and the sensor is left out here too.
    const auto all = Physics2D::RaycastAll({0, 0}, {1, 0});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), near.get());
    EXPECT_EQ(all[1].collider->gameObject(), far.get());

    // An object's layer is an index, while the mask has one bit for each layer. Clearing bit 3
    // hides the near box and leaves the far one to be hit.
    hit = Physics2D::Raycast({0, 0}, {1, 0}, Physics2D::kInfinity, ~(1 << 3));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->gameObject(), far.get()) << "layer 3 is masked out";
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.0f).has_value()) << "the near box starts at 2.5";
    // A direction of zero length is answered with no hit rather than an error.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}).has_value());
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {-1, 0}).has_value());
}

TEST(Physics2D, OverlapQueriesFollowTransformsMovedByCode) {
    World world(Simulated(kStep));
    auto a = box("A", {0, 0}, {1, 1});
    auto circle = GameObject::Create("Circle");
    circle->transform().localPosition = {5, 0, 0};
    circle->AddComponent<CircleCollider2D>()->SetRadius(1);

    EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0.4f}), a->GetComponent<BoxCollider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({0.6f, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapCircle({5.9f, 0}, 0.2f), circle->GetComponent<CircleCollider2D>());
    // Six wide around x = 2.5, this box covers -0.5 to 5.5 and so meets both shapes.
    EXPECT_EQ(Physics2D::OverlapBoxAll({2.5f, 0}, {6, 1}, 0).size(), 2u);
    // Covers x from 1.5 to 3.5, which fits in the gap between the box ending at 0.5 and the circle
    // beginning at 4.
    EXPECT_EQ(Physics2D::OverlapBox({2.5f, 0}, {2, 1}, 0), nullptr);
    // Covers 0.4 to 4.6 and reaches both shapes. The test asks just for some collider and does not
    // fix which of the two is returned.
    EXPECT_NE(Physics2D::OverlapBox({2.5f, 0}, {4.2f, 1}, 0), nullptr);
    EXPECT_EQ(Physics2D::OverlapBox({2.5f, 0}, {4.2f, 1}, 90), nullptr) << "turned upright it is 1 wide";

    // A static collider moved by its transform is found at its new place without a step.
    a->transform().localPosition = {-10, 0, 0};
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({-10, 0}), a->GetComponent<BoxCollider2D>());
}

TEST(Physics2D, TriggersReportEnterAndExitOnceToBothSides) {
    World world(Simulated(kStep));
    auto zone = box("Zone", {0, 0}, {2, 2});
    zone->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    auto ball = GameObject::Create("Ball");
    ball->transform().localPosition = {-4, 0, 0};
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    auto* body = ball->AddComponent<Rigidbody2D>();
    // Without gravity the ball keeps to y = 0 and crosses the zone in a straight line; otherwise
    // it would fall past it.
    body->SetGravityScale(0);
    body->SetVelocity({4, 0});
    auto* ballLog = ball->AddComponent<ContactLog>();

    // With its radius of 0.25 the ball begins to overlap the zone when its centre is at about x =
    // -1.25 and leaves at about 1.25. Both fall well inside the path from -4 to 4, so neither
    // event depends on the last step.
    world.Run(100);  // two seconds: 8 units, through the zone and out
    EXPECT_EQ(zoneLog->count("trigger enter"), 1);
    EXPECT_EQ(zoneLog->count("trigger exit"), 1);
    EXPECT_EQ(ballLog->count("trigger enter"), 1);
    EXPECT_EQ(ballLog->count("trigger exit"), 1);
    EXPECT_EQ(zoneLog->count("collision enter"), 0) << "a trigger does not collide";
    EXPECT_NEAR(ball->transform().position().x, 4, 0.05) << "nothing slowed it";
    ASSERT_EQ(zoneLog->entries.size(), 2u);
    EXPECT_LT(zoneLog->entries[0].frame, zoneLog->entries[1].frame);
}

// Destroys its own object when it is hit: the physics scene must carry on.
class DestroyOnHit : public Component, public PhysicsCallbacks2D {
public:
    // Destroys the object at once, in the middle of the contact callback, and not at the end of
    // the frame. The other side of the same contact must still receive its own callback.
    void OnCollisionEnter2D(const Collision2D&) override { World::DestroyImmediate(gameObject()); }
};

TEST(Physics2D, CollidersThatGoAwayAreNoLongerMetAndMayGoInACallback) {
    World world(Simulated(kStep));
    auto ground = box("Ground", {0, 0}, {10, 1});
    auto target = box("Target", {3, 3}, {1, 1});
    ground->AddComponent<DestroyOnHit>();
    auto crate = box("Crate", {0, 3}, {1, 1});
    crate->AddComponent<Rigidbody2D>();
    auto* log = crate->AddComponent<ContactLog>();

    world.Run(80);
    EXPECT_TRUE(ground->destroyed());
    EXPECT_EQ(log->count("collision enter"), 1);
    // A crate resting on the ground would stop at y = 1, so a height below 0 means that the
    // contact ended with the ground.
    EXPECT_LT(crate->transform().position().y, 0) << "with the ground gone the crate falls on";

    // The crate started on the line of this ray but has fallen below y = 0 by now, so the target
    // is what the ray meets.
    ASSERT_TRUE(Physics2D::Raycast({-2, 3}, {1, 0}).has_value());
    target->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_FALSE(Physics2D::Raycast({-2, 3}, {1, 0}).has_value()) << "a disabled collider is not there";
    // Enabled again before the destruction; otherwise the last ray would miss because of the
    // disabled collider and prove nothing about Destroy.
    target->GetComponent<BoxCollider2D>()->SetEnabled(true);
    World::Destroy(target.get());
    // Destroy takes effect at the end of a frame, so one has to run before the ray is cast.
    world.RunFrame();
    EXPECT_FALSE(Physics2D::Raycast({-2, 3}, {1, 0}).has_value());
}

TEST(Physics2D, ABodyAddedAfterItsCollidersTakesThemOverWithItsMass) {
    World world(Simulated(kStep));
    auto go = box("Crate", {0, 0}, {2, 1});
    auto child = GameObject::Create("Wheel");
    child->transform().SetParent(&go->transform(), false);
    child->transform().localPosition = {0, -1, 0};
    child->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
    // Added last on purpose: both colliders exist already, one on the object itself and one on its
    // child, and the new body has to find and take over both.
    auto* body = go->AddComponent<Rigidbody2D>();
    body->SetMass(3);

    EXPECT_EQ(go->GetComponent<BoxCollider2D>()->attachedRigidbody(), body);
    EXPECT_EQ(child->GetComponent<CircleCollider2D>()->attachedRigidbody(), body) << "a child collider belongs to its parent's body";
    // The mass given is the total for the body, whatever the areas of its two shapes are. It is
    // read from the Box2D body itself to see that it arrived there.
    EXPECT_NEAR(body->body()->GetMass(), 3, 1e-4);
    world.Run(10);
    EXPECT_LT(go->transform().position().y, 0);
    EXPECT_NEAR(child->transform().position().y, go->transform().position().y - 1, 1e-4) << "the wheel moves with its body";
}

TEST(Physics2D, BadShapesAndMassesAreRefused) {
    World world(Simulated(kStep));
    auto go = GameObject::Create("Shape");
    auto* polygon = go->AddComponent<PolygonCollider2D>();
    // Box2D takes polygons of 3 to 8 points by default, so the last entry with 9 is one too many.
    // The second and third have enough points but enclose no area.
    const std::vector<std::vector<Vector2>> bad = {
        {{0, 0}, {1, 0}},                                                  // too few
        {{0, 0}, {1, 0}, {2, 0}},                                          // on one line
        {{0, 0}, {0, 0}, {0, 0}},                                          // one point
        std::vector<Vector2>(9, Vector2{1, 1}),                            // too many
    };
    for (const auto& points : bad) EXPECT_THROW(polygon->SetPoints(points), std::invalid_argument) << points.size();
    polygon->SetPoints({{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}});  // concave: taken as its hull
    // The point (1, 1.5) lies in the notch above (1, 0.5), outside the outline as given but inside
    // its hull. A hit therefore proves that the hull was used.
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1.5f}), polygon);
    EXPECT_THROW(go->AddComponent<BoxCollider2D>()->SetSize({0, 1}), std::invalid_argument);
    // A try block is used because the text of the exception is checked as well, not just its type.
    // If SetMass returns, ADD_FAILURE reports that nothing was thrown.
    try {
        go->AddComponent<Rigidbody2D>()->SetMass(-1);
        ADD_FAILURE() << "a negative mass was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid value for Rigidbody2D.mass: -1 is not a positive number") << "the binding's form";
    }
}

// A size and a scale each within bounds may multiply beyond them: such a collider stays out of the
// physics, with an error, instead of turning its neighbours' positions into NaN.
TEST(Physics2D, AColliderScaledBeyondReachTakesNoPartAndItsNeighboursStayFinite) {
    World world(Simulated(kStep));
    testing::LogCapture log;
    auto giant = GameObject::Create("Giant");
    giant->transform().localScale = {1e9f, 1e9f, 1};
    // Size and scale multiply to 1e18, far beyond the reach of 1e9 named in the error, though
    // neither exceeds that bound alone.
    giant->AddComponent<BoxCollider2D>()->SetSize({1e9f, 1e9f});
    giant->AddComponent<Rigidbody2D>();
    auto crate = box("Crate", {0, 3}, {1, 1});
    crate->AddComponent<Rigidbody2D>();
    world.Run(20);
    EXPECT_TRUE(log.contains(LogType::Error, "Collider2D on \"Giant\": the shape, scaled, reaches beyond 1e+09"));
    // The giant is centred on the origin and would cover this point if its collider had been taken
    // in.
    EXPECT_EQ(Physics2D::OverlapPoint({100, 100}), nullptr);
    const Vector3 p = crate->transform().position();
    // Being below 3 shows that the crate fell as usual, and a NaN would fail the isfinite checks.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && p.y < 3) << p.x << ", " << p.y;
}

// A heap of overlapping bodies keeps at most the limit of contacts however long it lies there,
// says so once per heap, and the bodies still fall and rest on what they did meet.
TEST(Physics2D, OverlappingHeapsKeepNoMoreContactsThanTheLimitAndWarnOncePerHeap) {
    World world(Simulated(kStep));
    testing::LogCapture log;
    // Set low so that a small heap goes over it: 40 crates that all overlap make 40 * 39 / 2 = 780
    // pairs.
    Physics2D::SetLimits({.maxContacts = 20});
    auto ground = box("Ground", {0, 0}, {100, 1});
    std::vector<std::shared_ptr<GameObject>> heap;
    for (int i = 0; i < 40; ++i) {
        // The crates sit at x = 0, 0.01 or 0.02 and are 1 wide, so each overlaps all the others
        // from the start.
        heap.push_back(box("Crate", {0.01f * static_cast<float>(i % 3), 2}, {1, 1}));
        heap.back()->AddComponent<Rigidbody2D>();
    }
    auto warnings = [&] {
        int n = 0;
        for (const auto& e : log.entries()) n += e.type == LogType::Warning && e.message.find("PhysicsMaxContacts") != std::string::npos;
        return n;
    };
    // Runs one frame at a time so that the limit is checked after each step; a single long run
    // would show just the final count.
    for (int frame = 0; frame < 50; ++frame) {
        world.Run(1);
        ASSERT_LE(Physics2D::contactCount(), 20) << "frame " << frame;
    }
    EXPECT_EQ(warnings(), 1);
    EXPECT_LT(heap.front()->transform().position().y, 2) << "the bodies still fall";

    // Spread out, the heap's contacts end; piled up again, it is a new heap.
    for (size_t i = 0; i < heap.size(); ++i) heap[i]->transform().SetPosition({3.0f * static_cast<float>(i) - 60, 5, 0});
    world.Run(2);
    EXPECT_LE(Physics2D::contactCount(), 10);
    for (auto& crate : heap) crate->transform().SetPosition({0, 5, 0});
    world.Run(5);
    EXPECT_LE(Physics2D::contactCount(), 20);
    EXPECT_EQ(warnings(), 2);
}

}  // namespace
}  // namespace platform
