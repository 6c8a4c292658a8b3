#pragma once
// A scene object: a name, an active flag, a layer, a transform (its first component) and its
// other components. Objects are owned by the World (roots) or by their parent's transform; callers
// hold std::shared_ptr or Ref handles that stay valid values after destruction.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/world/Component.h"

namespace platform {
namespace detail {
struct Lifecycle;
}

class Transform;
class RectTransform;

class GameObject : public Object {
public:
    // Creates an active object with a plain Transform as a root of the active scene.
    // Throws std::logic_error when no World exists.
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject");
    // The same with a RectTransform (user-interface objects).
    static std::shared_ptr<GameObject> CreateUI(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;  // only components are copied (Component::Clone)

    Transform& transform() const { return *transform_; }
    // The transform as a RectTransform, or nullptr for a plain one.
    RectTransform* rectTransform() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer = 0;

    // Attaches a new component. Awake (and OnEnable when enabled) run inside the call when the
    // object is active in the World; otherwise they wait until it becomes active.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AddComponent(std::shared_ptr<Component>(std::move(c)));
        return raw;
    }
    Component* AddComponent(std::shared_ptr<Component> component);
    // A component made by the ComponentRegistry factory of that type name; nullptr when unknown.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // First component whose typeName() equals typeName (or a base type's name, e.g. "Transform").
    Component* GetComponent(std::string_view typeName) const;
    // Every component GetComponent(typeName) could answer, in order.
    std::vector<Component*> GetComponents(std::string_view typeName) const;
    // By type name, this object first, then its children depth first (GetComponentInChildren<T>),
    // or this object and then its parents upwards. Inactive objects are passed over unless
    // includeInactive.
    Component* GetComponentInChildren(std::string_view typeName, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInChildren(std::string_view typeName, bool includeInactive = false) const;
    Component* GetComponentInParent(std::string_view typeName, bool includeInactive = false) const;
    // Depth first, this object included; inactive objects are searched only when includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Keeps this root object (and its children) across scene loads. Only root objects can be
    // kept; for others a warning is logged and nothing changes.
    void DontDestroyOnLoad();
    bool keptAcrossLoads() const { return dontDestroyOnLoad_; }

    // Finds an object of the World by path "Root/Child/Leaf" from a root, or, failing that, by a
    // path whose first name is any object's, searching every tree depth first in root order: so a
    // plain name finds the first object of that name anywhere. A path starting with "/" looks at
    // the roots only. nullptr if none.
    static GameObject* Find(std::string_view path);

    std::shared_ptr<GameObject> shared() { return std::static_pointer_cast<GameObject>(shared_from_this()); }

private:
    friend class World;
    friend struct detail::Lifecycle;
    friend class Transform;
    friend class TemplateBuilder;

    GameObject(std::string name, bool rect);
    static std::shared_ptr<GameObject> make(std::string name, bool rect);

    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool isRoot_ = false;       // held by the World's root list
    bool dontDestroyOnLoad_ = false;
};

}  // namespace platform

#include "platform/world/Transform.h"

namespace platform {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (int i = 0; i < transform_->childCount(); ++i)
        if (T* c = transform_->GetChild(i)->gameObject()->template GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

}  // namespace platform
