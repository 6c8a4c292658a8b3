/*
 * Builds scene objects, switches them on and off, and finds objects and components by name. Create
 * and CreateUI build through make(), so an object has its transform before Lifecycle takes it in
 * as a root. The tree is linked through transforms: activity checks climb parent_, while searches
 * below an object go through walkTree. Lookups by type name share isKind, so they agree on what a
 * name matches.
 */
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

// Uses new because the constructor is private and make_shared could not reach it. The transform is
// owned by components_, while transform_ is a plain pointer to the same object; it has to be set
// before the move on the next line empties t.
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
    // Called for its check alone: without a World it throws here, before an object is built.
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
    // transform_ is still null when make() throws before assigning it.
    if (transform_ != nullptr)
        for (const auto& child : transform_->children_) child->transform_->parent_ = nullptr;
}

RectTransform* GameObject::rectTransform() const { return dynamic_cast<RectTransform*>(transform_); }

// True when this object and every ancestor have activeSelf_ set and the topmost one is held as a
// root. An active leaf under an inactive parent gives false, and so does a parentless object that
// is not in the root list.
bool GameObject::activeInHierarchy() const {
    if (destroyed()) return false;
    for (const GameObject* g = this;;) {
        if (!g->activeSelf_) return false;
        const Transform* parent = g->transform_->parent_;
        if (parent == nullptr) return g->isRoot_;
        g = parent->gameObject_;
        // The destructor clears gameObject_ on its components, so a surviving parent transform can
        // lack an object.
        if (g == nullptr) return false;
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Read before the flag changes, so that only a real change of the effective state reaches
    // Lifecycle. Under an inactive parent both readings are false and the flag alone changes.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    // Comes before the early return below, so the parent hears of every flag change, even one that
    // leaves the effective state alone.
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

namespace {

// Whether c answers a lookup by typeName: its own type's name or that of a base the surface names.
bool isKind(const Component& c, std::string_view typeName) {
    // "Component" matches everything, so GetComponent("Component") gives the transform, which is
    // first in the list. "Transform" also matches a RectTransform, through the cast below.
    if (c.typeName() == typeName || typeName == "Component") return true;
    if (typeName == "Transform") return dynamic_cast<const Transform*>(&c) != nullptr;
    if (typeName == "Behaviour") return dynamic_cast<const Behaviour*>(&c) != nullptr;
    return false;
}

// Visits root and its descendants depth first, in sibling order, until visit answers true;
// without recursion, so trees of any depth. Destroyed objects and, unless includeInactive,
// inactive ones are passed over with their subtrees.
template <class Visit>
void walkTree(const GameObject& root, bool includeInactive, Visit&& visit) {
    // The ancestors are checked once, here; below an active root, each child's own activeSelf() is
    // then enough.
    if (root.destroyed() || (!includeInactive && !root.activeInHierarchy())) return;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        if (visit(*g)) return;
        const Transform& t = g->transform();
        // Pushed last to first because the stack pops from the end: children A, B, C go in as C,
        // B, A, and A's whole subtree is visited before B.
        for (int i = t.childCount() - 1; i >= 0; --i) {
            const GameObject* child = t.GetChild(i)->gameObject();
            if (!child->destroyed() && (includeInactive || child->activeSelf())) stack.push_back(child);
        }
    }
}

}  // namespace

Component* GameObject::GetComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (isKind(*c, typeName)) return c.get();
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(std::string_view typeName) const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (isKind(*c, typeName)) out.push_back(c.get());
    return out;
}

Component* GameObject::GetComponentInChildren(std::string_view typeName, bool includeInactive) const {
    Component* found = nullptr;
    walkTree(*this, includeInactive, [&](const GameObject& g) { return (found = g.GetComponent(typeName)) != nullptr; });
    return found;
}

std::vector<Component*> GameObject::GetComponentsInChildren(std::string_view typeName, bool includeInactive) const {
    std::vector<Component*> out;
    walkTree(*this, includeInactive, [&](const GameObject& g) {
        for (const auto& c : g.components_)
            if (isKind(*c, typeName)) out.push_back(c.get());
        // Never stops the walk, since every match is wanted.
        return false;
    });
    return out;
}

Component* GameObject::GetComponentInParent(std::string_view typeName, bool includeInactive) const {
    for (const Transform* t = transform_; t != nullptr; t = t->parent_) {
        const GameObject* g = t->gameObject_;
        if (g == nullptr) break;
        // Skips this object but keeps climbing: an ancestor above an inactive one may itself be
        // active.
        if (!includeInactive && !g->activeInHierarchy()) continue;
        if (Component* c = g->GetComponent(typeName)) return c;
    }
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
    // "/UI/Panel/Title" splits into rootsOnly, first "UI" and rest "Panel/Title". With a trailing
    // slash, as in "UI/", rest is empty and the object named UI itself is the answer.
    const bool rootsOnly = path.front() == '/';
    if (rootsOnly) path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (first.empty()) return nullptr;
    // The rest of the path below an object named `first`, or nullptr.
    auto below = [&](const GameObject& g) -> GameObject* {
        if (g.destroyed() || g.name() != first) return nullptr;
        if (rest.empty()) return const_cast<GameObject*>(&g);
        Transform* t = g.transform().Find(rest);
        return t ? t->gameObject() : nullptr;
    };
    // Roots are tried before any deeper object, so a root wins over a nested object of the same
    // name even when the nested one sits under an earlier root.
    for (const auto& r : w->roots())
        if (GameObject* g = below(*r)) return g;
    if (rootsOnly) return nullptr;
    GameObject* found = nullptr;
    for (const auto& r : w->roots()) {
        // Inactive objects are searched too. A match on the first name alone does not end the
        // walk: for "Panel/Title", a Panel without a Title is passed over and the next Panel is
        // tried.
        walkTree(*r, true, [&](const GameObject& g) { return (found = below(g)) != nullptr; });
        if (found != nullptr) return found;
    }
    return nullptr;
}

}  // namespace platform
