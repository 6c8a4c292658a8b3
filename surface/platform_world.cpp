// The world: the application, frame time, scene objects and components, transforms with their
// sibling order, rect transforms, and the handles of frame tasks.
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/world/Application.h"
#include "platform/world/Behaviour.h"
#include "platform/world/Component.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Task.h"
#include "platform/world/Time.h"
#include "platform/world/Transform.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// Binds the world's types to the module scripts see: one registration function adds class after
// class, and each binding forwards to a platform object, through a small lambda where an argument
// has a default, needs a check or must be converted. The component lookups are written once as a
// template, and GameObject and Component each pass it a function that yields the object to search.
// Component is registered before Behaviour and Transform, and Transform before RectTransform, so a
// base from this group is known before the class that names it. The corner helper turns a fixed
// array of four points into a vector for the bindings.
std::vector<platform::Vector3> corners(const std::array<platform::Vector3, 4>& a) { return {a.begin(), a.end()}; }

using platform::Component;
using platform::GameObject;
using Inactive = std::optional<bool>;

// The component lookups by type name, the same on objects and on components (their object's).
template <class T>
void componentLookups(bind::ClassBuilder<T>& type, const GameObject& (*object)(const T&)) {
    // The lambdas copy the function pointer instead of capturing the parameter by reference: they
    // run long after this function has returned, when a reference to its parameter would dangle.
    type.Function("GetComponent", [object](const T& t, const std::string& name) { return object(t).GetComponent(name); })
        .Function("GetComponents", [object](const T& t, const std::string& name) { return object(t).GetComponents(name); })
        .Function("GetComponentInChildren", [object](const T& t, const std::string& name, Inactive all) {
            // A flag left out counts as false, so GetComponentInChildren("Image") and
            // GetComponentInChildren("Image", false) run the same search.
            return object(t).GetComponentInChildren(name, all.value_or(false));
        })
        .Function("GetComponentsInChildren", [object](const T& t, const std::string& name, Inactive all) {
            return object(t).GetComponentsInChildren(name, all.value_or(false));
        })
        .Function("GetComponentInParent", [object](const T& t, const std::string& name, Inactive all) {
            return object(t).GetComponentInParent(name, all.value_or(false));
        });
}

// The accessor for GameObject, which is already the object to search. It gives the template the
// same function shape as ownerOf and returns the reference it was handed, with no copy.
const GameObject& itself(const GameObject& g) { return g; }

// The accessor for Component: the lookups of a component run on the object it belongs to.
const GameObject& ownerOf(const Component& c) {
    GameObject* g = c.gameObject();
    // A component may still be held by a script when its object is gone. Raising here keeps the
    // null pointer from being dereferenced below and gives the script a readable message.
    if (g == nullptr) throw std::runtime_error("the component has no object any more");
    return *g;
}

}  // namespace

void RegisterPlatformWorld(bind::Module& host) {
    // Kept in a named local so that it lives until the last registration below; an unnamed
    // temporary would be destroyed at the end of this very statement.
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    // Bound with static members alone, so scripts call it on the class name and need no instance.
    host.Class<Application>("Application")
        .StaticFunction("Quit", [](std::optional<int32_t> status) {
            // The process's exit status: what the operating system can carry.
            if (status && (*status < 0 || *status > 255)) throw std::runtime_error("Application.Quit: the exit status must be 0 to 255");
            // Without an argument the status is 0, the usual sign of success. A given status has
            // passed the range check by now: 0 and 255 get here, -1 and 256 raise before Quit is
            // called.
            Application::Quit(status.value_or(0));
        })
        .StaticProperty("targetFrameRate", [] { return Application::targetFrameRate(); },
                        [](int32_t fps) { Application::SetTargetFrameRate(fps); });

    // The getters call into Time on every read, so a script sees the current value and not one
    // from registration. Only timeScale has a setter; the other times and the frame count are
    // read-only.
    host.Class<Time>("Time")
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("wallClockSinceStartup", [] { return Time::wallClockSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime(); })
        .StaticProperty("timeScale", [] { return Time::timeScale(); }, [](double scale) { Time::SetTimeScale(scale); });

    // The builder is kept in a variable because the lookups are added to it after this chain. A
    // script that constructs an object without a name gets one called "GameObject". The transform
    // is returned as a pointer to the object's own transform, so changes reach the live one and
    // not a copy.
    auto gameObject = host.Class<GameObject>("GameObject")
        .Base<Object>()
        .Constructor([](std::optional<std::string> name) { return GameObject::Create(name.value_or("GameObject")); })
        // By path from a root ("UIRoot/Canvas_Middle/MainWindow") or by a plain name anywhere.
        .StaticFunction("Find", [](const std::string& path) { return GameObject::Find(path); })
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Function("SetActive", &GameObject::SetActive)
        .Field("layer", &GameObject::layer)
        .Property("transform", [](const GameObject& g) -> Transform* { return &g.transform(); })
        // By the type name templates use; an unknown name is an error, not a silent nil.
        .Function("AddComponent", [](GameObject& g, const std::string& type) {
            Component* c = g.AddComponent(type);
            if (c == nullptr) throw std::runtime_error("GameObject.AddComponent: no component type named " + type);
            return c;
        });
    componentLookups(gameObject, &itself);

    // The gameObject property passes the pointer on as it is, null included, unlike the lookups
    // added below, which raise when the object is gone.
    auto component = host.Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", [](const Component& c) -> Transform* { return &c.transform(); });
    componentLookups(component, &ownerOf);

    // The enabled switch can be written; isActiveAndEnabled has a getter only.
    host.Class<Behaviour>("Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    // Registered ahead of Transform, whose Rotate and Translate take a space as an optional last
    // argument.
    host.Enum<Space>("Space", {{"World", Space::World}, {"Self", Space::Self}});
    using OptSpace = std::optional<Space>;
    // Local position, rotation and scale are bound as fields, so a write stores straight into the
    // member. Their world counterparts go through getters and setters, and lossyScale, right, up
    // and forward can only be read.
    host.Class<Transform>("Transform")
        .Base<Component>()
        .Property("parent", [](const Transform& t) { return t.parent(); })
        .Property("root", [](Transform& t) { return t.root(); })
        .Property("childCount", [](const Transform& t) { return static_cast<int32_t>(t.childCount()); })
        .Function("GetChild", [](const Transform& t, int32_t i) { return t.GetChild(i); })
        // A descendant by name or relative path "a/b/c".
        .Function("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
        .Function("IsChildOf", [](const Transform& t, const Transform* other) { return t.IsChildOf(other); })
        .Function("SetParent", [](Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
            // This flag defaults to true, unlike the lookup flags above: SetParent(panel) means
            // SetParent(panel, true), and a script must pass false explicitly to get the other
            // behaviour.
            t.SetParent(parent, worldPositionStays.value_or(true));
        })
        .Field("localPosition", &Transform::localPosition)
        .Field("localRotation", &Transform::localRotation)
        .Field("localScale", &Transform::localScale)
        .Property("position", [](const Transform& t) { return t.position(); },
                  [](Transform& t, const Vector3& v) { t.SetPosition(v); })
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("right", &Transform::right)
        .Property("up", &Transform::up)
        .Property("forward", &Transform::forward)
        // Rotate(v, n) turns n degrees about the axis v; Euler angles with a space are given as
        // three numbers, since a space is a number too.
        .Function("Rotate", [](Transform& t, const Vector3& eulers) { t.Rotate(eulers); })
        .Function("Rotate", [](Transform& t, const Vector3& axis, float angle, OptSpace space) {
            // With no space given the turn is in the transform's own axes, so Rotate(v, 90) equals
            // Rotate(v, 90, Space.Self).
            t.Rotate(axis, angle, space.value_or(Space::Self));
        })
        .Function("Rotate", [](Transform& t, float x, float y, float z, OptSpace space) {
            // The three numbers are packed into one vector of Euler angles: Rotate(0, 90, 0)
            // becomes a rotation by {0, 90, 0} in Space.Self.
            t.Rotate(Vector3{x, y, z}, space.value_or(Space::Self));
        })
        .Function("Translate", [](Transform& t, const Vector3& v, OptSpace space) { t.Translate(v, space.value_or(Space::Self)); })
        .Function("Translate", [](Transform& t, float x, float y, float z, OptSpace space) {
            // Translate has no overload taking a vector and an angle, so here the vector form can
            // accept a space directly, and this form is a convenience for loose numbers.
            t.Translate(Vector3{x, y, z}, space.value_or(Space::Self));
        })
        .Function("LookAt", [](Transform& t, const Vector3& target, std::optional<Vector3> up) {
            // Without an up vector the world's y axis, {0, 1, 0}, is used.
            t.LookAt(target, up.value_or(Vector3{0, 1, 0}));
        })
        .Function("LookAt", [](Transform& t, const Transform& target, std::optional<Vector3> up) {
            // The target's position is read once, at the call. The transform does not go on
            // following a target that moves later; a script has to call LookAt again.
            t.LookAt(target.position(), up.value_or(Vector3{0, 1, 0}));
        })
        .Function("TransformPoint", &Transform::TransformPoint)
        .Function("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Function("TransformDirection", &Transform::TransformDirection)
        .Function("InverseTransformDirection", &Transform::InverseTransformDirection)
        // Sibling order, which windows and lists use.
        .Function("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Function("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Function("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Function("SetAsLastSibling", &Transform::SetAsLastSibling);

    // This enum and the next are registered under names that begin with the class they serve, so
    // scripts do not see the C++ names RectAxis and RectEdge.
    host.Enum<RectAxis>("RectTransform.Axis", {{"Horizontal", RectAxis::Horizontal}, {"Vertical", RectAxis::Vertical}});
    host.Enum<RectEdge>("RectTransform.Edge",
                        {{"Left", RectEdge::Left}, {"Right", RectEdge::Right}, {"Top", RectEdge::Top}, {"Bottom", RectEdge::Bottom}});
    // Unlike Transform's local values, the layout values are bound through setters, so each write
    // runs the class's own code. The rect has no setter: scripts change it through the anchors,
    // offsets and size.
    host.Class<RectTransform>("RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Function("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Function("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge)
        .Function("GetLocalCorners", [](const RectTransform& r) { return corners(r.GetLocalCorners()); })
        .Function("GetWorldCorners", [](const RectTransform& r) { return corners(r.GetWorldCorners()); })
        .Function("ForceUpdateRectTransform", &RectTransform::ForceUpdateRectTransform);

    // No constructor is bound, so a script cannot make a handle here; it can only query or stop
    // one it was given.
    host.Class<TaskHandle>("TaskHandle")
        .Property("isDone", &TaskHandle::isDone)
        .Function("Stop", &TaskHandle::Stop);
}

}  // namespace tavimoor::surface
