/*
 * Turns collider components into Box2D fixtures. Enabling a collider attaches it and disabling or
 * destroying it detaches it. Attaching asks the derived class for its shape through makeShape, in
 * the frame of the nearest Rigidbody2D's body or of a static body made for this collider alone.
 * Geometry setters go through Rebuild, which detaches and attaches again, while trigger, friction
 * and bounciness are written into the live fixture. A null fixture_ means the collider takes no
 * part in the physics, and ownBody_ tells whose body the fixture sits on.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/InvalidValue.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/GameObject.h"

namespace platform {

namespace {

// The nearest simulated Rigidbody2D with a body on this object or an ancestor.
Rigidbody2D* nearestBody(const GameObject* object) {
    // The first Rigidbody2D met ends the walk even when it has no body. The result is then null,
    // not a body further up, and attach gives the collider a static body.
    for (const Transform* t = &object->transform(); t != nullptr; t = t->parent())
        if (Rigidbody2D* rb = t->gameObject()->GetComponent<Rigidbody2D>()) return rb->body() != nullptr ? rb : nullptr;
    return nullptr;
}

// Positive when o, a, b turn counter-clockwise, zero when they lie on one line: (0,0), (1,0),
// (0,1) gives 1.
float cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Twice the area of the convex hull of the points (monotone chain).
float hullArea2(std::vector<Vector2> p) {
    std::sort(p.begin(), p.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Needs at least one point, since p.size() - 1 below would wrap for none; SetPoints checks the
    // count first.
    std::vector<Vector2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // Walks back from the last point but one to build the upper chain. Starting t at k + 1 keeps
    // the pops from eating into the finished lower chain. The first point is pushed again at the
    // end, which closes the outline.
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // Shoelace sum over the closed outline. The points (-0.5,-0.5), (0.5,-0.5), (0,0.5) give 0.5 +
    // 0.25 + 0.25 = 1, twice the triangle's area of 0.5.
    float area = 0;
    for (size_t i = 0; i + 1 < k; ++i) area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return std::fabs(area);
}

// Whether every point of the shape, in its body's frame, is finite and within kMaxMagnitude.
bool withinReach(const b2Shape& shape) {
    b2AABB box;
    shape.ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    // The isfinite test is needed because a NaN compares false with the limit and would pass the
    // second test.
    for (const float v : {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y})
        if (!std::isfinite(v) || std::fabs(v) > kMaxMagnitude) return false;
    return true;
}

}  // namespace

Collider2D::Collider2D() = default;
Collider2D::~Collider2D() = default;

void Collider2D::Awake() {}
void Collider2D::OnEnable() { attach(); }
void Collider2D::OnDisable() { detach(); }
void Collider2D::OnDestroy() { detach(); }

// Does nothing when already attached. The shape is made and checked before any body is created, so
// a refused shape leaves both fixture_ and ownBody_ null.
void Collider2D::attach() {
    if (fixture_ != nullptr) return;
    PhysicsScene2D& scene = PhysicsScene2D::Get();
    Rigidbody2D* rb = nearestBody(gameObject());
    b2Body* body = nullptr;
    ShapeFrame frame;
    const Vector3 scale = transform().lossyScale();
    frame.scale = {scale.x, scale.y};
    if (rb != nullptr) {
        body = rb->body();
        // This object's place in the body's object: the same world transform read in its frame.
        const Vector3 p = transform().position();
        // GetLocalPoint takes off the body's position and angle: with the body at (2,0) turned 90
        // degrees, a collider at (2,1) lands at (1,0).
        frame.position = body->GetLocalPoint(b2Vec2(p.x, p.y));
        frame.angle = ZAngle(transform().rotation()) - body->GetAngle();
    }
    const std::unique_ptr<b2Shape> shape = makeShape(frame);
    if (!withinReach(*shape)) {
        // Sizes and scales within the limit of each may still multiply beyond it; Box2D's mass and
        // contact sums over such a shape overflow to NaN and carry it into every body it touches.
        Log::Error("Collider2D on \"" + gameObject()->name() + "\": the shape, scaled, reaches beyond " +
                   NumberText(kMaxMagnitude) + "; it takes no part in the physics");
        return;
    }
    if (rb == nullptr) {
        b2BodyDef def;
        def.type = b2_staticBody;
        // The pointer on a collider's own body is the collider, on a shared body the Rigidbody2D.
        // Code that reads it back must look at ownBody_ first.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        ownBody_ = scene.CreateBody(def, transform());
        body = ownBody_;
    }
    b2FixtureDef def;
    def.shape = shape.get();
    def.density = 1;
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = isTrigger_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D clones the shape, so the local one may be freed on return.
    fixture_ = body->CreateFixture(&def);
    // Adding a fixture with density makes Box2D recompute the body's mass, so the rigidbody
    // applies its own afterwards.
    if (rb != nullptr) rb->applyMass();
}

// May run twice, as on disable and then destroy: the second call finds both pointers null. Without
// a scene the pointers are only cleared, because the fixtures and bodies belong to the Box2D
// world.
void Collider2D::detach() {
    PhysicsScene2D* scene = PhysicsScene2D::Find();
    if (fixture_ != nullptr && scene != nullptr) {
        b2Body* body = fixture_->GetBody();
        // The body and its owner are read before the fixture goes, since DestroyFixture frees the
        // object they are reached through.
        Rigidbody2D* rb = ownBody_ == nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
        body->DestroyFixture(fixture_);
        if (rb != nullptr) rb->applyMass();
    }
    fixture_ = nullptr;
    if (ownBody_ != nullptr && scene != nullptr) scene->DestroyBody(ownBody_);
    ownBody_ = nullptr;
}

// An inactive collider just keeps its new values, and OnEnable uses them later. For an active one,
// touching contacts end with the old fixture, so listeners can hear an exit and then a new enter.
void Collider2D::Rebuild() {
    if (!isActiveAndEnabled()) return;
    detach();
    attach();
}

void Collider2D::SetIsTrigger(bool on) {
    isTrigger_ = on;
    if (fixture_ != nullptr) fixture_->SetSensor(on);
}

void Collider2D::SetOffset(Vector2 offset) {
    offset_ = offset;
    Rebuild();
}

void Collider2D::SetFriction(float friction) {
    friction_ = friction;
    // Box2D mixes friction when a contact is created, so contacts that already exist keep their
    // old value.
    if (fixture_ != nullptr) fixture_->SetFriction(friction);
}

void Collider2D::SetBounciness(float bounciness) {
    bounciness_ = bounciness;
    if (fixture_ != nullptr) fixture_->SetRestitution(bounciness);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (fixture_ == nullptr || ownBody_ != nullptr) return nullptr;
    return reinterpret_cast<Rigidbody2D*>(fixture_->GetBody()->GetUserData().pointer);
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    if (fixture_ == nullptr) return false;
    // Brings bodies up to transforms moved by code since the last sync, so the test sees the
    // current places.
    if (PhysicsScene2D* scene = PhysicsScene2D::Find()) scene->PullTransforms();
    return fixture_->TestPoint(b2Vec2(point.x, point.y));
}

Bounds Collider2D::bounds() const {
    if (fixture_ == nullptr) return {};
    b2AABB box;
    fixture_->GetShape()->ComputeAABB(&box, fixture_->GetBody()->GetTransform(), 0);
    // The extents are half the width and height.
    const b2Vec2 c = box.GetCenter(), e = box.GetExtents();
    return {{c.x, c.y, 0}, {e.x, e.y, 0}};
}

bool Collider2D::IsTouching(const Collider2D* other) const {
    if (fixture_ == nullptr || other == nullptr || other->fixture_ == nullptr) return false;
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e != nullptr; e = e->next) {
        const b2Contact* c = e->contact;
        // Box2D keeps a contact as soon as two bounding boxes overlap, so the shapes themselves
        // may still be apart.
        if (!c->IsTouching()) continue;
        // Which fixture is A and which is B is Box2D's choice, so both orders are tried.
        if ((c->GetFixtureA() == fixture_ && c->GetFixtureB() == other->fixture_) ||
            (c->GetFixtureB() == fixture_ && c->GetFixtureA() == other->fixture_))
            return true;
    }
    return false;
}

// ---- shapes -------------------------------------------------------------------------------------

void BoxCollider2D::SetSize(Vector2 size) {
    // Written as a negation so that a NaN is refused too. The throw comes before the store,
    // leaving the old size in place.
    if (!(size.x > 0 && size.y > 0))
        ThrowInvalidValue("BoxCollider2D.size", "(" + NumberText(size.x) + ", " + NumberText(size.y) + ") is not positive in x and y");
    size_ = size;
    Rebuild();
}

std::unique_ptr<b2Shape> BoxCollider2D::makeShape(const ShapeFrame& frame) const {
    auto shape = std::make_unique<b2PolygonShape>();
    // Half widths from the scaled size: size 2 at scale -3 gives 3. The absolute value handles
    // mirrored objects, and the floor keeps a zero scale from making a flat box.
    const float hx = std::max(std::fabs(size_.x * frame.scale.x) / 2, b2_linearSlop);
    const float hy = std::max(std::fabs(size_.y * frame.scale.y) / 2, b2_linearSlop);
    shape->SetAsBox(hx, hy, frame.map(offset()), frame.angle);
    return shape;
}

void CircleCollider2D::SetRadius(float radius) {
    if (!(radius > 0)) ThrowInvalidValue("CircleCollider2D.radius", NumberText(radius) + " is not positive");
    radius_ = radius;
    Rebuild();
}

std::unique_ptr<b2Shape> CircleCollider2D::makeShape(const ShapeFrame& frame) const {
    auto shape = std::make_unique<b2CircleShape>();
    shape->m_p = frame.map(offset());
    // A circle can't be stretched, so the larger scale wins: radius 0.5 at scale (2, -3) becomes
    // 1.5.
    shape->m_radius = std::max(radius_ * std::max(std::fabs(frame.scale.x), std::fabs(frame.scale.y)), b2_linearSlop);
    return shape;
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
    // The count is checked first because hullArea2 needs points and makeShape copies them into an
    // array of b2_maxPolygonVertices.
    if (points.size() < 3 || points.size() > static_cast<size_t>(b2_maxPolygonVertices))
        ThrowInvalidValue("PolygonCollider2D.points", std::to_string(points.size()) + " points where 3 to " +
                                                          std::to_string(b2_maxPolygonVertices) + " are needed");
    // Box2D would silently put a unit box in place of an outline with no area.
    if (hullArea2(points) <= 4 * b2_linearSlop * b2_linearSlop)
        ThrowInvalidValue("PolygonCollider2D.points", "the points enclose no area");
    points_ = std::move(points);
    Rebuild();
}

std::unique_ptr<b2Shape> PolygonCollider2D::makeShape(const ShapeFrame& frame) const {
    b2Vec2 mapped[b2_maxPolygonVertices];
    // The offset is added before mapping, so it is scaled and turned along with the points.
    for (size_t i = 0; i < points_.size(); ++i) mapped[i] = frame.map(points_[i] + offset());
    auto shape = std::make_unique<b2PolygonShape>();
    shape->Set(mapped, static_cast<int32>(points_.size()));
    return shape;
}

}  // namespace platform
