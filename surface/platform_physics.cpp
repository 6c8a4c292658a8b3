// 2D physics: bodies, colliders, the scene's queries and the records they answer with. Contact
// callbacks reach script components (LuaBehaviour) by name; scripts here set up and query.
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

// Publishes the physics types: bodies and colliders are set up through properties, and the queries
// at the end answer with colliders or hit records.
void RegisterPlatformPhysics(bind::Module& host) {
    // Must remain a named local declared ahead of the registrations, so that it exists while all
    // of them run.
    const bind::FiniteNumbers finite(host);
    using namespace platform;
    // The query lambdas below capture this and kAll by value. They are kept by the binding and run
    // long after this function has returned, so capturing by reference would leave them reading
    // dead locals.
    constexpr float kInf = Physics2D::kInfinity;
    // The mask used when a script gives none, so an unfiltered query considers all layers.
    constexpr int32_t kAll = Physics2D::kAllLayers;

    host.Enum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                                   {"Kinematic", RigidbodyType2D::Kinematic},
                                                   {"Static", RigidbodyType2D::Static}});
    host.Enum<ForceMode2D>("ForceMode2D", {{"Force", ForceMode2D::Force}, {"Impulse", ForceMode2D::Impulse}});

    // Position and rotation have no setters here: a script moves a body with MovePosition, by
    // setting its velocities or by applying forces and torque.
    host.Class<Rigidbody2D>("Rigidbody2D")
        .Base<Component>()
        .Property("bodyType", &Rigidbody2D::bodyType, &Rigidbody2D::SetBodyType)
        .Property("isKinematic", &Rigidbody2D::isKinematic, &Rigidbody2D::SetIsKinematic)
        .Property("mass", &Rigidbody2D::mass, &Rigidbody2D::SetMass)
        .Property("gravityScale", &Rigidbody2D::gravityScale, &Rigidbody2D::SetGravityScale)
        .Property("drag", &Rigidbody2D::drag, &Rigidbody2D::SetDrag)
        .Property("angularDrag", &Rigidbody2D::angularDrag, &Rigidbody2D::SetAngularDrag)
        .Property("freezeRotation", &Rigidbody2D::freezeRotation, &Rigidbody2D::SetFreezeRotation)
        .Property("simulated", &Rigidbody2D::simulated, &Rigidbody2D::SetSimulated)
        .Property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::SetVelocity)
        .Property("angularVelocity", &Rigidbody2D::angularVelocity, &Rigidbody2D::SetAngularVelocity)
        .Property("position", &Rigidbody2D::position)
        .Property("rotation", &Rigidbody2D::rotation)
        .Function("AddForce", [](Rigidbody2D& rb, Vector2 f, std::optional<ForceMode2D> mode) {
            // Leaving out the mode means Force, so an impulse has to be asked for: AddForce(f)
            // equals AddForce(f, ForceMode2D.Force).
            rb.AddForce(f, mode.value_or(ForceMode2D::Force));
        })
        .Function("AddTorque", [](Rigidbody2D& rb, float t, std::optional<ForceMode2D> mode) {
            // Uses the same default as AddForce; keep the two in step, or a script that omits the
            // mode would get different behaviour for push and spin.
            rb.AddTorque(t, mode.value_or(ForceMode2D::Force));
        })
        .Function("MovePosition", &Rigidbody2D::MovePosition)
        .Function("IsAwake", &Rigidbody2D::IsAwake)
        .Function("WakeUp", &Rigidbody2D::WakeUp)
        .Function("IsTouching", [](const Rigidbody2D& rb, const Collider2D* c) { return rb.IsTouching(c); });

    // Holds what the shapes share, so the box, circle and polygon classes below add only their own
    // geometry. A script can treat any of them as a Collider2D, for instance as the argument of
    // IsTouching.
    host.Class<Collider2D>("Collider2D")
        .Base<Behaviour>()
        .Property("isTrigger", &Collider2D::isTrigger, &Collider2D::SetIsTrigger)
        .Property("offset", &Collider2D::offset, &Collider2D::SetOffset)
        .Property("friction", &Collider2D::friction, &Collider2D::SetFriction)
        .Property("bounciness", &Collider2D::bounciness, &Collider2D::SetBounciness)
        .Property("attachedRigidbody", &Collider2D::attachedRigidbody)
        .Property("bounds", &Collider2D::bounds)
        .Function("OverlapPoint", &Collider2D::OverlapPoint)
        .Function("IsTouching", [](const Collider2D& c, const Collider2D* other) { return c.IsTouching(other); });
    host.Class<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Property("size", &BoxCollider2D::size, &BoxCollider2D::SetSize);
    host.Class<CircleCollider2D>("CircleCollider2D")
        .Base<Collider2D>()
        .Property("radius", &CircleCollider2D::radius, &CircleCollider2D::SetRadius);
    // The getter lambda returns its list by value, so changing an element of what a script reads
    // does not alter the collider. To move one corner, read the points, edit the list and assign
    // the whole list back, which goes through SetPoints.
    host.Class<PolygonCollider2D>("PolygonCollider2D")
        .Base<Collider2D>()
        .Property("points", [](const PolygonCollider2D& p) { return p.points(); },
                  [](PolygonCollider2D& p, const std::vector<Vector2>& points) { p.SetPoints(points); });

    // The answer to a ray query. Its fields are read-only because it records a finished query;
    // writing to them could not affect the scene.
    host.Class<RaycastHit2D>("RaycastHit2D")
        .ReadOnlyField("collider", &RaycastHit2D::collider)
        .ReadOnlyField("rigidbody", &RaycastHit2D::rigidbody)
        .ReadOnlyField("point", &RaycastHit2D::point)
        .ReadOnlyField("normal", &RaycastHit2D::normal)
        .ReadOnlyField("distance", &RaycastHit2D::distance)
        .ReadOnlyField("fraction", &RaycastHit2D::fraction);
    // Describes a contact between two colliders, read-only like the hit record above.
    host.Class<Collision2D>("Collision2D")
        .ReadOnlyField("collider", &Collision2D::collider)
        .ReadOnlyField("otherCollider", &Collision2D::otherCollider)
        .ReadOnlyField("rigidbody", &Collision2D::rigidbody)
        .ReadOnlyField("relativeVelocity", &Collision2D::relativeVelocity)
        .ReadOnlyField("contacts", &Collision2D::contacts);

    // Distances and masks are optional, as scripts usually leave them out.
    host.Class<Physics2D>("Physics2D")
        .StaticProperty("gravity", &Physics2D::gravity, &Physics2D::SetGravity)
        .StaticProperty("queriesHitTriggers", &Physics2D::queriesHitTriggers, &Physics2D::SetQueriesHitTriggers)
        .StaticFunction("Raycast", [=](Vector2 o, Vector2 d, std::optional<float> dist, std::optional<int32_t> mask) {
            // Each optional argument falls back on its own: Raycast(o, d) runs with infinite
            // distance on all layers, and Raycast(o, d, 10) stops at 10 but still covers all
            // layers. The distance comes before the mask, so an integer given third is taken as a
            // distance.
            return Physics2D::Raycast(o, d, dist.value_or(kInf), mask.value_or(kAll));
        })
        .StaticFunction("RaycastAll", [=](Vector2 o, Vector2 d, std::optional<float> dist, std::optional<int32_t> mask) {
            // Shares its defaults with Raycast, so switching between the two does not change the
            // range or the layers searched.
            return Physics2D::RaycastAll(o, d, dist.value_or(kInf), mask.value_or(kAll));
        })
        .StaticFunction("OverlapPoint", [=](Vector2 p, std::optional<int32_t> mask) { return Physics2D::OverlapPoint(p, mask.value_or(kAll)); })
        .StaticFunction("OverlapCircle", [=](Vector2 c, float r, std::optional<int32_t> mask) {
            // The radius has no default; only the mask may be left out.
            return Physics2D::OverlapCircle(c, r, mask.value_or(kAll));
        })
        .StaticFunction("OverlapCircleAll", [=](Vector2 c, float r, std::optional<int32_t> mask) {
            return Physics2D::OverlapCircleAll(c, r, mask.value_or(kAll));
        })
        .StaticFunction("OverlapBox", [=](Vector2 c, Vector2 size, float angle, std::optional<int32_t> mask) {
            // The angle is required even for an unrotated box, where a script passes 0. An integer
            // in that place would be read as the angle, not as the mask.
            return Physics2D::OverlapBox(c, size, angle, mask.value_or(kAll));
        })
        .StaticFunction("OverlapBoxAll", [=](Vector2 c, Vector2 size, float angle, std::optional<int32_t> mask) {
            // Takes the same arguments and default as OverlapBox, so a script can exchange one for
            // the other and only the result differs.
            return Physics2D::OverlapBoxAll(c, size, angle, mask.value_or(kAll));
        });
}

}  // namespace tavimoor::surface
