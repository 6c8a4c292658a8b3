/*
 * Answers ray and overlap queries against the current run's physics scene and passes settings
 * through to it. Every query first pulls transforms moved by code into the bodies, then lets Box2D
 * report candidate fixtures to a callback object, which drops those that selected refuses. Ray
 * hits are sorted by distance before they are returned, while overlap results keep the order in
 * which Box2D reports them. Settings and queries use Get, whereas contactCount and Simulate use
 * Find and cope with there being no scene.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/RunContext.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/world/GameObject.h"

namespace platform {

namespace {

// Box2D casts segments: an endless ray is cast this far.
constexpr float kLongestRay = 1e5f;
constexpr float kDegToRad = 0.017453292519943295f;

// Filters one fixture by trigger setting, live collider and layer. Layer 3 with mask 8 passes,
// since 8 >> 3 is 1. A layer outside 0 to 31 has no bit in the mask and passes whatever the mask
// is. The mask is made unsigned so that -1 shifts as plain bits.
bool selected(const b2Fixture* fixture, int32_t layerMask, bool hitTriggers) {
    if (fixture->IsSensor() && !hitTriggers) return false;
    const Collider2D* c = PhysicsScene2D::ColliderOf(fixture);
    if (c == nullptr || !IsAlive(c)) return false;
    const int layer = c->gameObject() != nullptr ? c->gameObject()->layer : 0;
    return layer < 0 || layer >= 32 || (static_cast<uint32_t>(layerMask) >> layer & 1u) != 0;
}

class RayHits : public b2RayCastCallback {
public:
    RayHits(int32_t mask, bool triggers, bool nearestOnly) : mask_(mask), triggers_(triggers), nearestOnly_(nearestOnly) {}

    // The return value steers Box2D: -1 skips the fixture, a fraction shortens the ray to that
    // point, and 1 leaves its length alone. Fixtures are not reported in order of distance, so
    // even a nearest-only cast can gather several hits, each nearer than the last.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!selected(fixture, mask_, triggers_)) return -1;  // as if it were not there
        hits.push_back({fixture, point, normal, fraction});
        return nearestOnly_ ? fraction : 1;  // clip to the nearest, or go on to the end
    }

    struct Hit {
        b2Fixture* fixture;
        b2Vec2 point, normal;
        float fraction;
    };
    std::vector<Hit> hits;

private:
    int32_t mask_;
    bool triggers_;
    bool nearestOnly_;
};

// Shared by Raycast and RaycastAll. The direction is normalized, so its length has no effect on
// the reach: direction (3,4) with distance 10 has length 5 and ends at the origin plus (6,8).
std::vector<RaycastHit2D> cast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, bool nearestOnly) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // The negated tests also turn away NaN, and a zero direction would otherwise divide by zero
    // below.
    if (!(length > 0) || !(distance > 0)) return {};
    PhysicsScene2D& scene = PhysicsScene2D::Get();
    scene.PullTransforms();
    // Turns the default infinite distance into a finite end point.
    const float reach = std::min(distance, kLongestRay);
    const b2Vec2 from(origin.x, origin.y);
    const b2Vec2 to(origin.x + direction.x / length * reach, origin.y + direction.y / length * reach);
    RayHits hits(layerMask, scene.queriesHitTriggers, nearestOnly);
    scene.world().RayCast(&hits, from, to);
    std::sort(hits.hits.begin(), hits.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    // Sorting has put the nearest hit first, so the farther ones found before the ray was
    // shortened are dropped.
    if (nearestOnly && hits.hits.size() > 1) hits.hits.resize(1);
    std::vector<RaycastHit2D> out;
    for (const auto& h : hits.hits) {
        Collider2D* c = PhysicsScene2D::ColliderOf(h.fixture);
        // The collider is not null here because selected has already checked it. The fraction is
        // of the clipped reach, so 0.25 of a reach of 10 gives a distance of 2.5.
        out.push_back({c, c->attachedRigidbody(), {h.point.x, h.point.y}, {h.normal.x, h.normal.y}, h.fraction * reach, h.fraction});
    }
    return out;
}

class Overlaps : public b2QueryCallback {
public:
    Overlaps(const b2Shape& shape, const b2Transform& place, int32_t mask, bool triggers, bool firstOnly)
        : shape_(shape), place_(place), mask_(mask), triggers_(triggers), firstOnly_(firstOnly) {}

    // QueryAABB compares bounding boxes only, so the exact shape test follows. Returning true goes
    // on with the query and false stops it.
    bool ReportFixture(b2Fixture* fixture) override {
        if (!selected(fixture, mask_, triggers_)) return true;
        if (!b2TestOverlap(&shape_, 0, fixture->GetShape(), 0, place_, fixture->GetBody()->GetTransform())) return true;
        Collider2D* c = PhysicsScene2D::ColliderOf(fixture);
        // Lists a collider once even if more than one of its fixtures is reported.
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        // A first-only query ends at whichever match Box2D reports first, which need not be the
        // nearest.
        return !firstOnly_;
    }

    std::vector<Collider2D*> found;

private:
    // Held by reference, so the shape must outlive the query. The callers' temporaries do, as they
    // last until the full expression ends.
    const b2Shape& shape_;
    b2Transform place_;
    int32_t mask_;
    bool triggers_;
    bool firstOnly_;
};

std::vector<Collider2D*> overlap(const b2Shape& shape, const b2Transform& place, int32_t layerMask, bool firstOnly) {
    PhysicsScene2D& scene = PhysicsScene2D::Get();
    scene.PullTransforms();
    b2AABB box;
    shape.ComputeAABB(&box, place, 0);
    Overlaps query(shape, place, layerMask, scene.queriesHitTriggers, firstOnly);
    scene.world().QueryAABB(&query, box);
    return query.found;
}

b2PolygonShape boxShape(Vector2 size) {
    b2PolygonShape shape;
    // SetAsBox takes half widths, so a size of (4, 2) becomes 2 and 1. The floor keeps a zero size
    // from making a degenerate polygon.
    shape.SetAsBox(std::max(std::fabs(size.x) / 2, b2_linearSlop), std::max(std::fabs(size.y) / 2, b2_linearSlop));
    return shape;
}

b2CircleShape circleShape(float radius) {
    b2CircleShape shape;
    // The floor gives a radius of 0, as OverlapPoint passes, a tiny real circle. A collider within
    // b2_linearSlop of the point therefore counts as a hit.
    shape.m_radius = std::max(radius, b2_linearSlop);
    return shape;
}

Collider2D* first(const std::vector<Collider2D*>& found) { return found.empty() ? nullptr : found.front(); }

}  // namespace

Vector2 Physics2D::gravity() {
    const b2Vec2 g = PhysicsScene2D::Get().world().GetGravity();
    return {g.x, g.y};
}

void Physics2D::SetGravity(Vector2 g) { PhysicsScene2D::Get().world().SetGravity(b2Vec2(g.x, g.y)); }
bool Physics2D::queriesHitTriggers() { return PhysicsScene2D::Get().queriesHitTriggers; }
void Physics2D::SetQueriesHitTriggers(bool on) { PhysicsScene2D::Get().queriesHitTriggers = on; }
int32_t Physics2D::velocityIterations() { return PhysicsScene2D::Get().velocityIterations; }
int32_t Physics2D::positionIterations() { return PhysicsScene2D::Get().positionIterations; }

std::optional<RaycastHit2D> Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask) {
    std::vector<RaycastHit2D> hits = cast(origin, direction, distance, layerMask, true);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask) {
    return cast(origin, direction, distance, layerMask, false);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask) {
    // A point is a circle too small to matter.
    const b2CircleShape shape = circleShape(0);
    return first(overlap(shape, b2Transform(b2Vec2(point.x, point.y), b2Rot(0)), layerMask, true));
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, int32_t layerMask) {
    return first(overlap(circleShape(radius), b2Transform(b2Vec2(center.x, center.y), b2Rot(0)), layerMask, true));
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius, int32_t layerMask) {
    return overlap(circleShape(radius), b2Transform(b2Vec2(center.x, center.y), b2Rot(0)), layerMask, false);
}

Collider2D* Physics2D::OverlapBox(Vector2 center, Vector2 size, float angle, int32_t layerMask) {
    // Box2D angles are in radians, so the degrees are converted here.
    return first(overlap(boxShape(size), b2Transform(b2Vec2(center.x, center.y), b2Rot(angle * kDegToRad)), layerMask, true));
}

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Vector2 center, Vector2 size, float angle, int32_t layerMask) {
    return overlap(boxShape(size), b2Transform(b2Vec2(center.x, center.y), b2Rot(angle * kDegToRad)), layerMask, false);
}

void Physics2D::SetLimits(const PhysicsLimits& limits) {
    if (limits.maxContacts < 1) throw std::invalid_argument("PhysicsLimits: maxContacts must be at least 1");
    // Kept in the run as well as in the scene: a scene made later reads the limits in its
    // constructor, and one that already exists gets them from the next line.
    RunContext::Get().Slot<PhysicsLimits>() = limits;
    if (PhysicsScene2D* scene = PhysicsScene2D::Find()) scene->maxContacts = limits.maxContacts;
}

int32_t Physics2D::contactCount() {
    // Find makes no scene, so asking for the count has no side effect.
    PhysicsScene2D* scene = PhysicsScene2D::Find();
    return scene != nullptr ? scene->world().GetContactCount() : 0;
}

void Physics2D::Simulate(float dt) {
    if (PhysicsScene2D* scene = PhysicsScene2D::Find()) scene->Step(dt);
}

}  // namespace platform
