#pragma once
// 2D physics on Box2D: rigid bodies and colliders as components, stepped once per fixed step (after
// FixedUpdate), with ray and overlap queries and contact callbacks.
//
// Each World has its own physics scene, made when the first body or collider awakes. A collider
// belongs to the nearest Rigidbody2D on its own object or an ancestor; a collider with none gets a
// static body of its own. Before each step (and each query) bodies follow transforms that were
// moved by code; after the step the transforms of dynamic and kinematic bodies follow their bodies
// (x and y of the world position, the z angle of the world rotation).
//
// Contacts are gathered during the step and delivered after it, on the main thread, to every
// component of both objects that implements PhysicsCallbacks2D: OnCollisionEnter2D/Exit2D for two
// solid colliders, OnTriggerEnter2D/Exit2D when either is a trigger. A collider destroyed before the
// delivery is skipped.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class Collider2D;
class Rigidbody2D;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // nullptr for a collider on its own static body
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;  // of the ray's length
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other object's collider
    Collider2D* otherCollider = nullptr;  // this object's collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body, if any
    Vector2 relativeVelocity;
    std::vector<Vector2> contacts;        // world points (empty on exit)
};

// Implemented by components that want contact callbacks (see above).
class PhysicsCallbacks2D {
public:
    virtual ~PhysicsCallbacks2D() = default;
    virtual void OnCollisionEnter2D(const Collision2D& collision) {}
    virtual void OnCollisionExit2D(const Collision2D& collision) {}
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
};

// How much work one step may do. Box2D keeps a contact for every pair of colliders whose bounds
// overlap, and a step costs time and memory in proportion to them: a heap of overlapping bodies
// would grow both with the square of its size. Once this many contacts exist, a newly
// overlapping pair does not collide (it passes through) until contacts end; the first step that
// turns a pair away logs a warning. Read from the build setting PhysicsMaxContacts.
struct PhysicsLimits {
    int32_t maxContacts = 4096;
};

// Queries and settings of the current World's physics scene. Layer masks select objects by
// GameObject::layer (bit n for layer n); -1 is every layer.
class Physics2D {
public:
    static constexpr int32_t kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static Vector2 gravity();
    static void SetGravity(Vector2 g);
    // Whether queries report triggers (true by default).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    // Velocity and position iterations of each step (Box2D's defaults: 8 and 3).
    static int32_t velocityIterations();
    static int32_t positionIterations();

    // The nearest collider the ray meets within distance; a zero direction meets nothing.
    static std::optional<RaycastHit2D> Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity,
                                               int32_t layerMask = kAllLayers);
    // Every collider the ray meets, nearest first.
    static std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance = kInfinity,
                                                int32_t layerMask = kAllLayers);
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask = kAllLayers);
    static Collider2D* OverlapCircle(Vector2 center, float radius, int32_t layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius, int32_t layerMask = kAllLayers);
    // angle in degrees, counter-clockwise.
    static Collider2D* OverlapBox(Vector2 center, Vector2 size, float angle, int32_t layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapBoxAll(Vector2 center, Vector2 size, float angle, int32_t layerMask = kAllLayers);

    // The current World's limits (the run sets them once, before the first step).
    static void SetLimits(const PhysicsLimits& limits);
    // The contacts the current World's scene keeps now (0 without a scene).
    static int32_t contactCount();

    // One step of the current World's scene (the frame loop calls it each fixed step); no-op
    // without a scene.
    static void Simulate(float dt);
};

}  // namespace platform
