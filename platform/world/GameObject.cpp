#include "platform/world/GameObject.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/Behaviour.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

using detail::Lifecycle;

GameObject::GameObject(std::string name, bool) : Object(std::move(name)) {}

std::shared_ptr<GameObject> GameObject::make(std::string name, bool rect) {
    std::shared_ptr<GameObject> go(new GameObject(std::move(name), rect));
    std::shared_ptr<Transform> t = rect ? std::make_shared<RectTransform>() : std::make_shared<Transform>();
    t->gameObject_ = go.get();
    t->setName(go->name());
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    return go;
}

std::shared_ptr<GameObject> GameObject::Create(std::string name) {
    World::Get();
    auto go = make(std::move(name), false);
    Lifecycle::AddRoot(go);
    return go;
}

std::shared_ptr<GameObject> GameObject::CreateUI(std::string name) {
    World::Get();
    auto go = make(std::move(name), true);
    Lifecycle::AddRoot(go);
    go->transform_->OnParentChanged(false);
    return go;
}

GameObject::~GameObject() {
    // Handles to components and children may outlive this object: cut their links to it.
    for (const auto& c : components_) c->gameObject_ = nullptr;
    if (transform_ != nullptr)
        for (const auto& child : transform_->children_) child->transform_->parent_ = nullptr;
}

RectTransform* GameObject::rectTransform() const { return dynamic_cast<RectTransform*>(transform_); }

bool GameObject::activeInHierarchy() const {
    if (destroyed()) return false;
    for (const GameObject* g = this;;) {
        if (!g->activeSelf_) return false;
        const Transform* parent = g->transform_->parent_;
        if (parent == nullptr) return g->isRoot_;
        g = parent->gameObject_;
        if (g == nullptr) return false;
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    if (transform_->parent_ != nullptr) transform_->parent_->OnChildrenChanged();
    const bool now = activeInHierarchy();
    if (was == now) return;
    if (now) Lifecycle::ActivateTree(this);
    else Lifecycle::DeactivateTree(this);
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
    Component* raw = component.get();
    Lifecycle::Attach(this, std::move(component));
    return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    std::shared_ptr<Component> c = ComponentRegistry::Create(typeName);
    if (!c) return nullptr;
    return AddComponent(std::move(c));
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    for (const auto& c : components_) {
        if (c->typeName() == typeName) return c.get();
    }
    // Base type names match derived components, as a typed lookup would.
    if (typeName == "Transform") return transform_;
    if (typeName == "Component" && !components_.empty()) return components_.front().get();
    if (typeName == "Behaviour") return GetComponent<Behaviour>();
    return nullptr;
}

void GameObject::DontDestroyOnLoad() {
    if (!isRoot_) {
        Log::Warning("DontDestroyOnLoad only works for root GameObjects (\"" + name() + "\" has a parent).");
        return;
    }
    dontDestroyOnLoad_ = true;
}

GameObject* GameObject::Find(std::string_view path) {
    World* w = World::Current();
    if (w == nullptr || path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& r : w->roots()) {
        if (r->destroyed() || r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

}  // namespace platform
