/*
 * Owns one run's Box2D world and keeps its bodies and the objects' transforms in step. A step
 * pulls transforms moved by code into the bodies, simulates, writes moved bodies back to their
 * transforms and then delivers the contacts. For each body bodies_ keeps the position and angle
 * last agreed on, and both directions compare against these to see what has changed. Contact
 * callbacks from Box2D only record events, because the world is locked while it steps; deliver
 * calls the listeners once the transforms are up to date.
 */
#include "platform/physics/PhysicsScene.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/RunContext.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/GameObject.h"
#include "platform/world/Transform.h"
#include "platform/world/World.h"

namespace platform {

namespace {

constexpr float kDefaultGravityY = -9.81f;
// Transforms count as moved by code when they differ from the body by more than this.
constexpr float kSyncTolerance = 1e-6f;

bool differs(b2Vec2 a, b2Vec2 b) { return std::fabs(a.x - b.x) > kSyncTolerance || std::fabs(a.y - b.y) > kSyncTolerance; }

// Every component of the object that wants contact callbacks, copied first: a callback may add or
// remove components.
std::vector<std::shared_ptr<Component>> listenersOf(GameObject* object) {
    // The shared pointers also keep each listener's memory alive while callbacks run, even if one
    // of them removes it.
    std::vector<std::shared_ptr<Component>> out;
    if (!IsAlive(object)) return out;
    for (const auto& c : object->components())
        if (dynamic_cast<PhysicsCallbacks2D*>(c.get()) != nullptr) out.push_back(c);
    return out;
}

}  // namespace

// Scales, then turns, then moves. With scale (2,1), angle 90 degrees and position (5,0), local
// (1,0) becomes (2,0), then (0,2), then (5,2).
b2Vec2 ShapeFrame::map(Vector2 local) const {
    const b2Vec2 scaled{local.x * scale.x, local.y * scale.y};
    return b2Mul(b2Transform(position, b2Rot(angle)), scaled);
}

// Takes the turn about z out of a full rotation, in radians between -pi and pi. With z and w both
// about 0.7071 it is atan2(1, 0), or 90 degrees.
float ZAngle(const Quaternion& q) {
    return std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
}

Quaternion FromZAngle(float radians) { return {0, 0, std::sin(radians / 2), std::cos(radians / 2)}; }

PhysicsScene2D::PhysicsScene2D() : world_(b2Vec2(0, kDefaultGravityY)) {
    world_.SetContactListener(this);
    world_.SetContactFilter(this);
    // Limits set before the scene exists are picked up here.
    if (const auto* limits = RunContext::Get().Find<PhysicsLimits>()) maxContacts = limits->maxContacts;
}

PhysicsScene2D::~PhysicsScene2D() {
    // Members are destroyed after this body has run, so the world lets go of its pointers to this
    // object first.
    world_.SetContactListener(nullptr);
    world_.SetContactFilter(nullptr);
}

// Box2D's own filter comes first, so turnedAway_ is set only for pairs refused because of the
// limit. With a limit of 4096, a pair is let in at 4095 contacts and refused at 4096.
bool PhysicsScene2D::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    if (!b2ContactFilter::ShouldCollide(a, b)) return false;
    if (world_.GetContactCount() < maxContacts) return true;
    turnedAway_ = true;
    return false;
}

PhysicsScene2D& PhysicsScene2D::Get() {
    return RunContext::Get().Slot<PhysicsScene2D>();
}

PhysicsScene2D* PhysicsScene2D::Find() {
    RunContext* run = RunContext::Current();
    return run != nullptr ? run->Find<PhysicsScene2D>() : nullptr;
}

// The transform's place overrides the one in def. The transform is kept by address, so it must
// stay valid until DestroyBody.
b2Body* PhysicsScene2D::CreateBody(const b2BodyDef& def, Transform& transform) {
    b2BodyDef placed = def;
    const Vector3 p = transform.position();
    placed.position.Set(p.x, p.y);
    placed.angle = ZAngle(transform.rotation());
    b2Body* body = world_.CreateBody(&placed);
    // Starts with the body's own place as the agreed one, so the next pull sees no move.
    bodies_.push_back({body, &transform, placed.position, placed.angle});
    return body;
}

void PhysicsScene2D::DestroyBody(b2Body* body) {
    if (body == nullptr) return;
    // Checked before the lists change, so a throw leaves the body still tracked.
    if (world_.IsLocked()) throw std::logic_error("a 2D body cannot be removed during the physics step");
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (bodies_[i].body == body) {
            // Fills the gap with the last entry, so bodies_ keeps no order.
            bodies_[i] = bodies_.back();
            bodies_.pop_back();
            break;
        }
    }
    // Step would otherwise set the velocity of a freed body.
    std::erase(stopAfterStep_, body);
    world_.DestroyBody(body);
}

PhysicsScene2D::Tracked* PhysicsScene2D::tracked(b2Body* body) {
    for (Tracked& t : bodies_)
        if (t.body == body) return &t;
    return nullptr;
}

void PhysicsScene2D::PullTransforms() {
    for (Tracked& t : bodies_) {
        const Vector3 p = t.transform->position();
        const b2Vec2 position(p.x, p.y);
        const float angle = ZAngle(t.transform->rotation());
        if (!differs(position, t.position) && std::fabs(angle - t.angle) <= kSyncTolerance) continue;
        t.body->SetTransform(position, angle);
        // SetTransform does not wake a sleeping body, which would then ignore its new
        // surroundings.
        t.body->SetAwake(true);
        t.position = position;
        t.angle = angle;
    }
}

void PhysicsScene2D::Step(float dt) {
    PullTransforms();
    world_.Step(dt, velocityIterations, positionIterations);
    // These bodies keep their velocity for this one step only.
    for (b2Body* body : stopAfterStep_) body->SetLinearVelocity(b2Vec2(0, 0));
    stopAfterStep_.clear();
    if (turnedAway_ && !warned_) {
        Log::Warning("Physics 2D: " + std::to_string(world_.GetContactCount()) +
                     " contacts, the most one step keeps (PhysicsMaxContacts); more overlapping colliders pass "
                     "through each other until contacts end");
        warned_ = true;
    }
    // The warning is armed again only once contacts fall to half the limit, 2048 of 4096, so a
    // count hovering at the limit does not log at every step.
    if (world_.GetContactCount() <= maxContacts / 2) warned_ = false;
    turnedAway_ = false;
    for (Tracked& t : bodies_) {
        // Static and sleeping bodies were not moved by the step, so their transforms are left
        // alone.
        if (t.body->GetType() == b2_staticBody || !t.body->IsAwake()) continue;
        const b2Vec2 position = t.body->GetPosition();
        const float angle = t.body->GetAngle();
        if (!differs(position, t.position) && std::fabs(angle - t.angle) <= kSyncTolerance) continue;
        const Vector3 old = t.transform->position();
        // The physics knows only x and y, so the object's own z is kept.
        t.transform->SetPosition({position.x, position.y, old.z});
        t.transform->SetRotation(FromZAngle(angle));
        // Records the written place, or the next pull would take the scene's own write for a move
        // by code.
        t.position = position;
        t.angle = angle;
    }
    // Comes last, when the world is unlocked and the loop over bodies_ is done, so callbacks may
    // add or remove bodies.
    if (!events_.empty()) deliver();
}

std::vector<Collider2D*> PhysicsScene2D::CollidersOf(b2Body* body) {
    // A copy lets the caller detach colliders while going through them, which would break a walk
    // along the fixture list.
    std::vector<Collider2D*> out;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (Collider2D* c = ColliderOf(f)) out.push_back(c);
    return out;
}

Collider2D* PhysicsScene2D::ColliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

void PhysicsScene2D::BeginContact(b2Contact* contact) { record(contact, true); }
void PhysicsScene2D::EndContact(b2Contact* contact) { record(contact, false); }

void PhysicsScene2D::record(b2Contact* contact, bool begin) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr) return;
    ContactEvent e;
    // Weak references, since a collider may be destroyed before delivery.
    e.a = a->weak_from_this();
    e.b = b->weak_from_this();
    e.begin = begin;
    e.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    // Velocity of A less that of B. If A moves at (3,0) and B rests, this is (3,0); A is told
    // (-3,0) and B (3,0), each the other's velocity less its own.
    e.relativeVelocity = contact->GetFixtureA()->GetBody()->GetLinearVelocity() - contact->GetFixtureB()->GetBody()->GetLinearVelocity();
    if (begin && !e.trigger) {
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // Only the first pointCount entries of the world manifold are filled in.
        for (int32 i = 0; i < contact->GetManifold()->pointCount; ++i) e.points.push_back(manifold.points[i]);
    }
    events_.push_back(std::move(e));
}

void PhysicsScene2D::deliver() {
    std::vector<ContactEvent> events;
    // Callbacks can cause new contact events, for example by destroying a collider. Those go into
    // the emptied events_ and wait for the next delivery instead of changing the list being
    // walked.
    events.swap(events_);
    for (const ContactEvent& e : events) {
        // The locked pointers hold both colliders' memory until both sides have been told, even if
        // the first callback destroys one.
        const auto a = std::static_pointer_cast<Collider2D>(e.a.lock());
        const auto b = std::static_pointer_cast<Collider2D>(e.b.lock());
        if (!a || !b) continue;
        // Each side hears of the other: `self` is the collider of the object being told.
        const auto tell = [&](Collider2D* self, Collider2D* other, b2Vec2 relativeVelocity) {
            if (!IsAlive(self)) return;
            for (const auto& component : listenersOf(self->gameObject())) {
                // An earlier listener may have destroyed this one since the list was made.
                if (!IsAlive(component.get())) continue;
                auto* listener = dynamic_cast<PhysicsCallbacks2D*>(component.get());
                const char* what = e.trigger ? (e.begin ? "OnTriggerEnter2D" : "OnTriggerExit2D")
                                             : (e.begin ? "OnCollisionEnter2D" : "OnCollisionExit2D");
                // Caught for each listener, so one that throws a std::exception does not keep the
                // others from hearing of the contact.
                try {
                    if (e.trigger) {
                        if (e.begin) listener->OnTriggerEnter2D(other);
                        else listener->OnTriggerExit2D(other);
                    } else {
                        Collision2D collision;
                        collision.collider = other;
                        collision.otherCollider = self;
                        collision.rigidbody = other->attachedRigidbody();
                        collision.relativeVelocity = {relativeVelocity.x, relativeVelocity.y};
                        for (const b2Vec2& p : e.points) collision.contacts.push_back({p.x, p.y});
                        if (e.begin) listener->OnCollisionEnter2D(collision);
                        else listener->OnCollisionExit2D(collision);
                    }
                } catch (const std::exception& ex) {
                    Log::Exception(std::string(what) + ": " + ex.what());
                }
            }
        };
        // relativeVelocity is the other collider's velocity less this one's.
        tell(a.get(), b.get(), -e.relativeVelocity);
        tell(b.get(), a.get(), e.relativeVelocity);
    }
}

}  // namespace platform
