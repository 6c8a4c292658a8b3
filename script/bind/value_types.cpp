// The platform value types as scripts see them: copies with named fields, built by calling the
// type (Host.Vector3(1, 2, 3)) or Host.Vector3.New(...), compared by value.
#include "script/bind/Module.h"

#include <cstdio>
#include <optional>

namespace tavimoor::bind {
namespace {

using platform::Bounds;
using platform::Color;
using platform::Quaternion;
using platform::Ray;
using platform::Ray2D;
using platform::Rect;
using platform::Vector2;
using platform::Vector3;
using platform::Vector3Int;
using platform::Vector4;

// Builds the text that the float-based `__tostring` metamethods return: every value with two
// decimals, joined by ", " inside parentheses, so {1, 2.5} gives "(1.00, 2.50)" and an empty list
// gives "()". Rounding loses detail: 0.001 and 0.004 both print as 0.00, so equal texts do not
// prove equal values.
std::string Format(std::initializer_list<float> values) {
    std::string text = "(";
    char buf[32];
    for (float v : values) {
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
        // A size of 1 means only the opening parenthesis is there, so the first value gets no
        // separator. After "(1.00" the size is 5, and the next value is preceded by ", ".
        if (text.size() > 1) text += ", ";
        text += buf;
    }
    return text + ")";
}

// A named function whose address can be handed to `MetaMethod` for each type. Lua compares two
// distinct userdata by identity unless `__eq` is set, so without it two separately built vectors
// with the same fields would be unequal. Table lookup does not consult `__eq`: equal values held
// in different userdata remain different keys.
template <class T>
bool Equal(const T& a, const T& b) {
    // The type's own operator decides, so any tolerance in the comparison is the one that operator
    // applies.
    return a == b;
}

}  // namespace

// Each chain describes one type to the module. Repeating a name, as with `__mul` or `Euler`, adds
// an overload instead of replacing the earlier one, so order matters when two overloads could
// accept the same arguments. A `Property` given only a getter has no setter, which leaves it
// read-only for scripts, while a `Field` names the data member itself.
void RegisterValueTypes(Module& host) {
    // Lua passes operands in the order written, so `v * 2` and `2 * v` need separate `__mul`
    // overloads. For unary minus it passes the operand twice, hence the ignored second parameter
    // of `__unm`. Constants such as `zero` are getters that build a new value on each call, so
    // changing a field of one result does not alter what the next read returns.
    host.Value<Vector2>("Vector2")
        .Constructor<>()
        .Constructor<float, float>()
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .StaticProperty("zero", [] { return Vector2{}; })
        .StaticProperty("one", [] { return Vector2{1, 1}; })
        .MetaMethod("__eq", &Equal<Vector2>)
        .MetaMethod("__add", [](const Vector2& a, const Vector2& b) { return a + b; })
        .MetaMethod("__sub", [](const Vector2& a, const Vector2& b) { return a - b; })
        .MetaMethod("__mul", [](const Vector2& a, float s) { return a * s; })
        .MetaMethod("__mul", [](float s, const Vector2& a) { return a * s; })
        .MetaMethod("__div", [](const Vector2& a, float s) { return a / s; })
        .MetaMethod("__unm", [](const Vector2& a, const Vector2&) { return a * -1.0f; })
        .MetaMethod("__tostring", [](const Vector2& v) { return Format({v.x, v.y}); })
        .StaticProperty("up", [] { return Vector2{0, 1}; })
        .StaticProperty("down", [] { return Vector2{0, -1}; })
        .StaticProperty("left", [] { return Vector2{-1, 0}; })
        .StaticProperty("right", [] { return Vector2{1, 0}; })
        .Property("magnitude", &Vector2::magnitude)
        .Property("sqrMagnitude", &Vector2::sqrMagnitude)
        .Property("normalized", &Vector2::normalized)
        .StaticFunction("Dot", &Vector2::Dot)
        .StaticFunction("Distance", &Vector2::Distance)
        .StaticFunction("Lerp", &Vector2::Lerp)
        .StaticFunction("LerpUnclamped", &Vector2::LerpUnclamped);

    // The axes are fixed here: right is +x, up is +y and forward is +z, and `LookRotation` below
    // relies on the same up direction. `__mul` pairs a vector with a number only, so multiplying
    // two vectors matches neither overload. The two-number constructor leaves z to the C++
    // constructor.
    host.Value<Vector3>("Vector3")
        .Constructor<>()
        .Constructor<float, float, float>()
        .Constructor<float, float>()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .StaticProperty("zero", [] { return Vector3{}; })
        .StaticProperty("one", [] { return Vector3{1, 1, 1}; })
        .MetaMethod("__eq", &Equal<Vector3>)
        .MetaMethod("__add", [](const Vector3& a, const Vector3& b) { return a + b; })
        .MetaMethod("__sub", [](const Vector3& a, const Vector3& b) { return a - b; })
        .MetaMethod("__mul", [](const Vector3& a, float s) { return a * s; })
        .MetaMethod("__mul", [](float s, const Vector3& a) { return a * s; })
        .MetaMethod("__div", [](const Vector3& a, float s) { return a / s; })
        .MetaMethod("__unm", [](const Vector3& a, const Vector3&) { return -a; })
        .MetaMethod("__tostring", [](const Vector3& v) { return Format({v.x, v.y, v.z}); })
        .StaticProperty("up", [] { return Vector3{0, 1, 0}; })
        .StaticProperty("down", [] { return Vector3{0, -1, 0}; })
        .StaticProperty("left", [] { return Vector3{-1, 0, 0}; })
        .StaticProperty("right", [] { return Vector3{1, 0, 0}; })
        .StaticProperty("forward", [] { return Vector3{0, 0, 1}; })
        .StaticProperty("back", [] { return Vector3{0, 0, -1}; })
        .Property("magnitude", &Vector3::magnitude)
        .Property("sqrMagnitude", &Vector3::sqrMagnitude)
        .Property("normalized", &Vector3::normalized)
        .StaticFunction("Dot", &Vector3::Dot)
        .StaticFunction("Cross", &Vector3::Cross)
        .StaticFunction("Scale", &Vector3::Scale)
        .StaticFunction("Distance", &Vector3::Distance)
        .StaticFunction("Angle", &Vector3::Angle)
        .StaticFunction("Lerp", &Vector3::Lerp)
        .StaticFunction("LerpUnclamped", &Vector3::LerpUnclamped)
        .StaticFunction("MoveTowards", &Vector3::MoveTowards)
        .StaticFunction("ClampMagnitude", &Vector3::ClampMagnitude)
        .StaticFunction("Project", &Vector3::Project)
        .StaticFunction("Min", &Vector3::Min)
        .StaticFunction("Max", &Vector3::Max);

    // Has addition and subtraction but no `__mul`, `__div` or `__unm`, so scripts that scale or
    // negate one must work on the fields.
    host.Value<Vector3Int>("Vector3Int")
        .Constructor<>()
        .Constructor<int, int, int>()
        .Constructor<int, int>()
        .Field("x", &Vector3Int::x)
        .Field("y", &Vector3Int::y)
        .Field("z", &Vector3Int::z)
        .StaticProperty("zero", [] { return Vector3Int{}; })
        .StaticProperty("one", [] { return Vector3Int{1, 1, 1}; })
        .MetaMethod("__eq", &Equal<Vector3Int>)
        .MetaMethod("__add", [](const Vector3Int& a, const Vector3Int& b) { return a + b; })
        .MetaMethod("__sub", [](const Vector3Int& a, const Vector3Int& b) { return a - b; })
        .MetaMethod("__tostring", [](const Vector3Int& v) {
            // Written without `Format`, which takes floats: that would add decimals and lose
            // exactness above 16777216, where a float can no longer hold every integer. The result
            // looks like "(1, -2, 3)".
            return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
        });

    // Carries data only: fields, equality and text, with no arithmetic.
    host.Value<Vector4>("Vector4")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .MetaMethod("__eq", &Equal<Vector4>)
        .MetaMethod("__tostring", [](const Vector4& v) { return Format({v.x, v.y, v.z, v.w}); });

    // With three numbers, alpha is whatever the C++ constructor gives it. The text prefixes the
    // stored components, unscaled, as in "RGBA(1.00, 0.50, 0.00, 1.00)".
    host.Value<Color>("Color")
        .Constructor<>()
        .Constructor<float, float, float>()
        .Constructor<float, float, float, float>()
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .MetaMethod("__eq", &Equal<Color>)
        .MetaMethod("__tostring", [](const Color& c) { return "RGBA" + Format({c.r, c.g, c.b, c.a}); });

    // The second operand selects the `__mul` overload: another quaternion composes, a vector is
    // rotated. The quaternion must come first, because Lua tries the left operand's metamethod
    // first and `v * q` would reach Vector3's, which has no overload for it. Assigning
    // `eulerAngles` replaces all four components: Vector3(0, 90, 0) stores the result of Euler(0,
    // 90, 0). The constructor without arguments gives the same value as `identity`.
    host.Value<Quaternion>("Quaternion")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .StaticProperty("identity", [] { return Quaternion{}; })
        .MetaMethod("__eq", &Equal<Quaternion>)
        .MetaMethod("__tostring", [](const Quaternion& q) { return Format({q.x, q.y, q.z, q.w}); })
        // Composition (a then b is b * a) and rotating a vector.
        .MetaMethod("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .MetaMethod("__mul", [](const Quaternion& q, const Vector3& v) { return q * v; })
        .Property("eulerAngles", &Quaternion::eulerAngles,
                  [](Quaternion& q, const Vector3& e) { q = Quaternion::Euler(e.x, e.y, e.z); })
        .Property("normalized", &Quaternion::normalized)
        .StaticFunction("Euler", &Quaternion::Euler)
        .StaticFunction("Euler", [](const Vector3& e) { return Quaternion::Euler(e.x, e.y, e.z); })
        .StaticFunction("AngleAxis", &Quaternion::AngleAxis)
        .StaticFunction("Inverse", [](const Quaternion& q) { return q.Inverse(); })
        .StaticFunction("Dot", &Quaternion::Dot)
        .StaticFunction("Angle", &Quaternion::Angle)
        .StaticFunction("Slerp", &Quaternion::Slerp)
        .StaticFunction("LookRotation", [](const Vector3& forward, std::optional<Vector3> upwards) {
            // When the script leaves out `upwards`, the optional is empty and +y is used, so
            // `LookRotation(f)` equals `LookRotation(f, Host.Vector3.up)`.
            return Quaternion::LookRotation(forward, upwards.value_or(Vector3{0, 1, 0}));
        });

    // The four fields are independent, so setting `x` moves the rectangle and leaves `width` as it
    // was.
    host.Value<Rect>("Rect")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .MetaMethod("__eq", &Equal<Rect>)
        .MetaMethod("__tostring", [](const Rect& r) { return Format({r.x, r.y, r.width, r.height}); });

    // Built from a centre and a full size, as scripts written for engines of this kind expect;
    // stored (and exposed) as centre and half-size.
    host.Value<Bounds>("Bounds")
        .Constructor<>()
        .Constructor([](const Vector3& center, const Vector3& size) { return Bounds{center, size * 0.5f}; })
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", [](const Bounds& b) { return b.extents * 2.0f; },
                  [](Bounds& b, const Vector3& size) { b.extents = size * 0.5f; })
        .MetaMethod("__eq", &Equal<Bounds>);

    // A script's assignment to `direction` goes straight to the member; no setter here normalises
    // it.
    host.Value<Ray>("Ray")
        .Constructor<>()
        .Constructor<Vector3, Vector3>()
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .MetaMethod("__eq", &Equal<Ray>);

    // The same shape as `Ray` but built on Vector2, and registered as a type of its own.
    host.Value<Ray2D>("Ray2D")
        .Constructor<>()
        .Constructor<Vector2, Vector2>()
        .Field("origin", &Ray2D::origin)
        .Field("direction", &Ray2D::direction)
        .MetaMethod("__eq", &Equal<Ray2D>);
}

}  // namespace tavimoor::bind
