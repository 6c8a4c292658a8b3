// The template fields of the 2D physics components. A field of the wrong type is one error naming
// the component and the field.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/Template.h"

namespace platform {

namespace {

[[noreturn]] void wrongType(const char* type, const char* field, const char* expected) {
    throw std::runtime_error(std::string(type) + ": \"" + field + "\" must be " + expected);
}

template <class Apply>
void number(const nlohmann::json& f, const char* type, const char* field, Apply apply) {
    auto it = f.find(field);
    if (it == f.end()) return;
    if (!it->is_number()) wrongType(type, field, "a number");
    apply(it->get<float>());
}

template <class Apply>
void boolean(const nlohmann::json& f, const char* type, const char* field, Apply apply) {
    auto it = f.find(field);
    if (it == f.end()) return;
    if (!it->is_boolean()) wrongType(type, field, "true or false");
    apply(it->get<bool>());
}

template <class Apply>
void vector2(const nlohmann::json& f, const char* type, const char* field, Apply apply) {
    auto it = f.find(field);
    if (it == f.end()) return;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        wrongType(type, field, "two numbers [x, y]");
    apply(TemplateContext::ToVector2(*it));
}

void setBodyFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& rb = dynamic_cast<Rigidbody2D&>(c);
    constexpr const char* kType = "Rigidbody2D";
    if (auto it = f.find("bodyType"); it != f.end()) {
        const std::string name = it->is_string() ? it->get<std::string>() : std::string();
        if (name == "Dynamic") rb.SetBodyType(RigidbodyType2D::Dynamic);
        else if (name == "Kinematic") rb.SetBodyType(RigidbodyType2D::Kinematic);
        else if (name == "Static") rb.SetBodyType(RigidbodyType2D::Static);
        else wrongType(kType, "bodyType", "\"Dynamic\", \"Kinematic\" or \"Static\"");
    }
    number(f, kType, "mass", [&](float v) { rb.SetMass(v); });
    number(f, kType, "gravityScale", [&](float v) { rb.SetGravityScale(v); });
    number(f, kType, "drag", [&](float v) { rb.SetDrag(v); });
    number(f, kType, "angularDrag", [&](float v) { rb.SetAngularDrag(v); });
    boolean(f, kType, "freezeRotation", [&](bool v) { rb.SetFreezeRotation(v); });
    boolean(f, kType, "simulated", [&](bool v) { rb.SetSimulated(v); });
    vector2(f, kType, "velocity", [&](Vector2 v) { rb.SetVelocity(v); });
}

void setColliderFields(Collider2D& c, const char* type, const nlohmann::json& f) {
    boolean(f, type, "isTrigger", [&](bool v) { c.SetIsTrigger(v); });
    vector2(f, type, "offset", [&](Vector2 v) { c.SetOffset(v); });
    number(f, type, "friction", [&](float v) { c.SetFriction(v); });
    number(f, type, "bounciness", [&](float v) { c.SetBounciness(v); });
    boolean(f, type, "enabled", [&](bool v) { c.SetEnabled(v); });
}

void setBoxFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& box = dynamic_cast<BoxCollider2D&>(c);
    setColliderFields(box, "BoxCollider2D", f);
    vector2(f, "BoxCollider2D", "size", [&](Vector2 v) { box.SetSize(v); });
}

void setCircleFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& circle = dynamic_cast<CircleCollider2D&>(c);
    setColliderFields(circle, "CircleCollider2D", f);
    number(f, "CircleCollider2D", "radius", [&](float v) { circle.SetRadius(v); });
}

void setPolygonFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& polygon = dynamic_cast<PolygonCollider2D&>(c);
    setColliderFields(polygon, "PolygonCollider2D", f);
    if (auto it = f.find("points"); it != f.end()) {
        if (!it->is_array()) wrongType("PolygonCollider2D", "points", "a list of [x, y] points");
        std::vector<Vector2> points;
        for (const auto& p : *it) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                wrongType("PolygonCollider2D", "points", "a list of [x, y] points");
            points.push_back(TemplateContext::ToVector2(p));
        }
        polygon.SetPoints(std::move(points));
    }
}

template <class T>
std::shared_ptr<Component> make() {
    return std::make_shared<T>();
}

}  // namespace

void AddPhysicsComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("Rigidbody2D", make<Rigidbody2D>, setBodyFields);
    add("BoxCollider2D", make<BoxCollider2D>, setBoxFields);
    add("CircleCollider2D", make<CircleCollider2D>, setCircleFields);
    add("PolygonCollider2D", make<PolygonCollider2D>, setPolygonFields);
}

}  // namespace platform
