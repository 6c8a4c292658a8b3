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

std::vector<platform::Vector3> corners(const std::array<platform::Vector3, 4>& a) { return {a.begin(), a.end()}; }

}  // namespace

void RegisterPlatformWorld(bind::Module& host) {
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    host.Class<Application>("Application")
        .StaticFunction("Quit", [](std::optional<int32_t> status) {
            // The process's exit status: what the operating system can carry.
            if (status && (*status < 0 || *status > 255)) throw std::runtime_error("Application.Quit: the exit status must be 0 to 255");
            Application::Quit(status.value_or(0));
        })
        .StaticProperty("targetFrameRate", [] { return Application::targetFrameRate(); },
                        [](int32_t fps) { Application::SetTargetFrameRate(fps); });

    host.Class<Time>("Time")
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime(); })
        .StaticProperty("timeScale", [] { return Time::timeScale(); }, [](double scale) { Time::SetTimeScale(scale); });

    host.Class<GameObject>("GameObject")
        .Base<Object>()
        .Constructor([](std::optional<std::string> name) { return GameObject::Create(name.value_or("GameObject")); })
        .StaticFunction("Find", [](const std::string& path) { return GameObject::Find(path); })
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Function("SetActive", &GameObject::SetActive)
        .Field("layer", &GameObject::layer)
        .Property("transform", [](const GameObject& g) -> Transform* { return &g.transform(); })
        .Function("GetComponent", [](const GameObject& g, const std::string& type) { return g.GetComponent(type); })
        // By the type name templates use; an unknown name is an error, not a silent nil.
        .Function("AddComponent", [](GameObject& g, const std::string& type) {
            Component* c = g.AddComponent(type);
            if (c == nullptr) throw std::runtime_error("GameObject.AddComponent: no component type named " + type);
            return c;
        });

    host.Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", [](const Component& c) -> Transform* { return &c.transform(); });

    host.Class<Behaviour>("Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    host.Class<Transform>("Transform")
        .Base<Component>()
        .Property("parent", [](const Transform& t) { return t.parent(); })
        .Property("childCount", [](const Transform& t) { return static_cast<int32_t>(t.childCount()); })
        .Function("GetChild", [](const Transform& t, int32_t i) { return t.GetChild(i); })
        .Function("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent); })
        .Field("localPosition", &Transform::localPosition)
        .Field("localRotation", &Transform::localRotation)
        .Field("localScale", &Transform::localScale)
        .Property("position", [](const Transform& t) { return t.position(); },
                  [](Transform& t, const Vector3& v) { t.SetPosition(v); })
        // Sibling order, which windows and lists use.
        .Function("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Function("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Function("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Function("SetAsLastSibling", &Transform::SetAsLastSibling);

    host.Enum<RectAxis>("RectTransform.Axis", {{"Horizontal", RectAxis::Horizontal}, {"Vertical", RectAxis::Vertical}});
    host.Enum<RectEdge>("RectTransform.Edge",
                        {{"Left", RectEdge::Left}, {"Right", RectEdge::Right}, {"Top", RectEdge::Top}, {"Bottom", RectEdge::Bottom}});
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

    host.Class<TaskHandle>("TaskHandle")
        .Property("isDone", &TaskHandle::isDone)
        .Function("Stop", &TaskHandle::Stop);
}

}  // namespace tavimoor::surface
