// The template fields of the 2D physics components, read through the world's FieldReader.
#include "platform/physics/PhysicsFields.h"

#include <vector>

#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/FieldReader.h"

namespace platform {

namespace {

// Each setter runs only when the reader reports a value, so a field without one leaves the
// component as it was. The checks matter also because v and b are reused and may still hold the
// value of an earlier field.
void setBodyFields(Rigidbody2D& rb, FieldReader& r) {
    RigidbodyType2D type = rb.bodyType();
    if (r.enumeration("bodyType", type, {"Dynamic", "Kinematic", "Static"})) rb.SetBodyType(type);
    float v = 0;
    if (r.number("mass", v)) rb.SetMass(v);
    if (r.number("gravityScale", v)) rb.SetGravityScale(v);
    if (r.number("drag", v)) rb.SetDrag(v);
    if (r.number("angularDrag", v)) rb.SetAngularDrag(v);
    bool b = false;
    if (r.boolean("freezeRotation", b)) rb.SetFreezeRotation(b);
    if (r.boolean("simulated", b)) rb.SetSimulated(b);
    Vector2 velocity;
    if (r.vector2("velocity", velocity)) rb.SetVelocity(velocity);
}

// Shared by the three collider types and run before their own shape fields. On an active collider
// SetOffset and the shape setters each rebuild the fixture; the trigger flag, friction and
// bounciness don't.
void colliderFields(Collider2D& c, FieldReader& r) {
    bool b = false;
    if (r.boolean("isTrigger", b)) c.SetIsTrigger(b);
    Vector2 offset;
    if (r.vector2("offset", offset)) c.SetOffset(offset);
    float v = 0;
    if (r.number("friction", v)) c.SetFriction(v);
    if (r.number("bounciness", v)) c.SetBounciness(v);
    if (r.boolean("enabled", b)) c.SetEnabled(b);
}

void setBoxFields(BoxCollider2D& box, FieldReader& r) {
    colliderFields(box, r);
    Vector2 size;
    if (r.vector2("size", size)) box.SetSize(size);
}

void setCircleFields(CircleCollider2D& circle, FieldReader& r) {
    colliderFields(circle, r);
    float radius = 0;
    if (r.number("radius", radius)) circle.SetRadius(radius);
}

void setPolygonFields(PolygonCollider2D& polygon, FieldReader& r) {
    colliderFields(polygon, r);
    std::vector<Vector2> points;
    // SetPoints throws for a wrong number of points or an outline without area, and the polygon
    // then keeps its old points.
    if (r.list("points", points)) polygon.SetPoints(std::move(points));
}

// Components must be owned by a shared_ptr, because contact events hold them through
// weak_from_this.
template <class T>
std::shared_ptr<Component> make() {
    return std::make_shared<T>();
}

}  // namespace

// The factory and the field setter on one line must name the same class, since the setter takes
// that class by reference.
void AddPhysicsComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("Rigidbody2D", make<Rigidbody2D>, ReadFieldsWith("Rigidbody2D", &setBodyFields));
    add("BoxCollider2D", make<BoxCollider2D>, ReadFieldsWith("BoxCollider2D", &setBoxFields));
    add("CircleCollider2D", make<CircleCollider2D>, ReadFieldsWith("CircleCollider2D", &setCircleFields));
    add("PolygonCollider2D", make<PolygonCollider2D>, ReadFieldsWith("PolygonCollider2D", &setPolygonFields));
}

}  // namespace platform
