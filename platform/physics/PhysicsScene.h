#pragma once
// Internal to platform/physics: one World's Box2D world, its bodies' bookkeeping and the contact
// events of the last step.
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics2D.h"

namespace platform {

class Collider2D;
class Rigidbody2D;
class Transform;

// Where a collider's object sits in its body's object: local points of the collider map to the
// body's frame by scale, then rotation by `angle` (radians), then translation by `position`.
struct ShapeFrame {
    Vector2 scale{1, 1};
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 map(Vector2 local) const;
};

class PhysicsScene2D : public b2ContactListener, public b2ContactFilter {
public:
    PhysicsScene2D();
    ~PhysicsScene2D() override;

    // The current World's scene, made on first use; throws std::logic_error without a World.
    static PhysicsScene2D& Get();
    // The current World's scene if it has one.
    static PhysicsScene2D* Find();

    b2World& world() { return world_; }
    bool queriesHitTriggers = true;
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    int32_t maxContacts = PhysicsLimits{}.maxContacts;

    // A body at the transform's place; its user data points at the owner (Rigidbody2D or Collider2D).
    b2Body* CreateBody(const b2BodyDef& def, Transform& transform);
    void DestroyBody(b2Body* body);

    // Moves bodies whose transforms were moved by code since the last sync.
    void PullTransforms();
    void Step(float dt);
    // A kinematic body moved by velocity for one step only (Rigidbody2D::MovePosition).
    void StopAfterStep(b2Body* body) { stopAfterStep_.push_back(body); }

    // Every collider attached to this body (for mass set-up).
    static std::vector<Collider2D*> CollidersOf(b2Body* body);
    static Collider2D* ColliderOf(const b2Fixture* fixture);

private:
    struct Tracked {
        b2Body* body;
        Transform* transform;
        b2Vec2 position;  // what the body and the transform last agreed on
        float angle;
    };
    struct ContactEvent {
        std::weak_ptr<Object> a, b;  // the two colliders
        bool begin;
        bool trigger;
        b2Vec2 relativeVelocity;
        std::vector<b2Vec2> points;
    };

    // Turns a new pair away once maxContacts contacts exist.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void record(b2Contact* contact, bool begin);
    void deliver();
    Tracked* tracked(b2Body* body);

    b2World world_;
    std::vector<Tracked> bodies_;
    std::vector<ContactEvent> events_;
    std::vector<b2Body*> stopAfterStep_;
    bool turnedAway_ = false;  // in this step, a pair beyond maxContacts
    bool warned_ = false;      // since the contacts last fell to half of maxContacts
};

// The z angle (radians) of a rotation and the rotation of a z angle.
float ZAngle(const Quaternion& q);
Quaternion FromZAngle(float radians);

}  // namespace platform
