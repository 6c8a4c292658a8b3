/*
 * Turns JSON object descriptions and existing objects into live object trees. The JSON path builds
 * the root trees outside the World while queueing component fields, applies those fields through a
 * context that resolves references among the new roots, then places and activates the roots. The
 * cloning path copies a tree while recording which copy belongs to which original, remaps
 * references through that record, and ends with the same placing and activating steps. The order
 * matters: a reference can be resolved only once its target exists, and activation comes last
 * because it may run callbacks.
 */
#include "platform/world/Template.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "platform/world/Behaviour.h"
#include "platform/world/CloneMap.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

using nlohmann::json;

// Borrowed view of one instantiation: roots points at the vector being filled there, so a context
// built on this is valid only while that vector lives.
struct TemplateContext::Impl {
    const std::vector<std::shared_ptr<GameObject>>* roots = nullptr;
    std::function<std::shared_ptr<Asset>(AssetKind, std::string_view)> loader;

    // Tries the roots in order, so a second root with the same name is still searched when the
    // path fails under the first. For "Root/Child" the slash is at 4, which gives the root name
    // "Root" and leaves "Child" to Transform::Find; without a slash the root itself is the answer.
    GameObject* find(std::string_view path) const {
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        for (const auto& r : *roots) {
            if (r->name() != first) continue;
            if (slash == std::string_view::npos) return r.get();
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
        }
        return nullptr;
    }
};

namespace {

float num(const json& v) {
    if (!v.is_number()) throw std::runtime_error("template: expected a number, got " + v.dump());
    return v.get<float>();
}

// The result points into the given JSON and is valid only while that stays unchanged. A key whose
// value is null still gives a non-null pointer, so callers check the type as well.
const json* member(const json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

}  // namespace

Vector2 TemplateContext::ToVector2(const json& v) {
    if (!v.is_array() || v.size() != 2) throw std::runtime_error("template: expected [x, y], got " + v.dump());
    return {num(v[0]), num(v[1])};
}

Vector3 TemplateContext::ToVector3(const json& v) {
    if (!v.is_array() || v.size() != 3) throw std::runtime_error("template: expected [x, y, z], got " + v.dump());
    return {num(v[0]), num(v[1]), num(v[2])};
}

Color TemplateContext::ToColor(const json& v) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw std::runtime_error("template: expected [r, g, b] or [r, g, b, a], got " + v.dump());
    // Three numbers give an opaque colour: [1, 0, 0] becomes (1, 0, 0, 1).
    return {num(v[0]), num(v[1]), num(v[2]), v.size() == 4 ? num(v[3]) : 1.0f};
}

// Searches just the roots of the current instantiation, so a path cannot reach objects that were
// already in the World. A bad reference does not abort the instantiation, unlike a wrong shape in
// the value helpers.
GameObject* TemplateContext::Object(const json& value) const {
    const json* ref = value.is_object() ? member(value, "ref") : nullptr;
    if (ref == nullptr || !ref->is_string()) {
        Log::Warning("template: expected an object reference {\"ref\": path}, got " + value.dump());
        return nullptr;
    }
    GameObject* go = impl_.find(ref->get<std::string>());
    if (go == nullptr) Log::Warning("template: no object at \"" + ref->get<std::string>() + "\"");
    return go;
}

Component* TemplateContext::ComponentRef(const json& value) const {
    GameObject* go = Object(value);
    if (go == nullptr) return nullptr;
    const json* type = member(value, "component");
    if (type == nullptr || !type->is_string()) {
        Log::Warning("template: a component reference needs \"component\": " + value.dump());
        return nullptr;
    }
    Component* c = go->GetComponent(type->get<std::string>());
    // Indexing "ref" directly is valid here, because Object returned an object only after finding
    // a string under that key.
    if (c == nullptr)
        Log::Warning("template: object \"" + value["ref"].get<std::string>() + "\" has no component " + type->get<std::string>());
    return c;
}

std::shared_ptr<Asset> TemplateContext::AssetRef(const json& value, std::optional<AssetKind> kind) const {
    const json* path = value.is_object() ? member(value, "asset") : nullptr;
    if (path == nullptr || !path->is_string()) {
        Log::Warning("template: expected an asset reference {\"asset\": path}, got " + value.dump());
        return nullptr;
    }
    const std::string p = path->get<std::string>();
    const AssetKind k = kind.value_or(AssetKindFromPath(p));
    std::shared_ptr<Asset> asset = impl_.loader ? impl_.loader(k, p) : Resources::Load(k, p);
    // A returned asset that IsAlive rejects is treated as a missing one.
    if (!IsAlive(asset.get())) {
        Log::Warning("template: asset not found: " + p);
        return nullptr;
    }
    return asset;
}

// Builds object trees outside the World, so that no callback runs before every field is set.
class TemplateBuilder {
public:
    // One component's fields, held back until all roots exist. The component belongs to its object
    // and fields points into the source JSON, so both must outlive the pass that applies them.
    struct Pending {
        Component* component;
        const json* fields;
        FieldSetter setter;
        std::string typeName;
    };

    // `level` counts from 1 at a root, so that a tree made in memory cannot recurse without end either.
    std::shared_ptr<GameObject> build(const json& node, GameObject* parent, const std::string& where, int level = 1) {
        if (!node.is_object()) throw std::runtime_error("template: " + where + ": an object must be a JSON object");
        // Bounds the recursion by the tree alone; instantiate checks the depth again with the
        // parent's levels added.
        if (level > kMaxHierarchyDepth)
            throw std::runtime_error("template: " + where + ": objects nested deeper than " +
                                     std::to_string(kMaxHierarchyDepth) + " levels");
        std::string name = "GameObject";
        if (const json* n = member(node, "name")) {
            if (!n->is_string()) throw std::runtime_error("template: " + where + ": \"name\" must be a text");
            name = n->get<std::string>();
        }
        // Has to be composed before name is moved into the object below. It is the path shown in
        // errors, such as "Root/Child" for a child of Root.
        const std::string here = where.empty() ? name : where + "/" + name;
        const json* t = member(node, "transform");
        if (t != nullptr && !t->is_object()) throw std::runtime_error("template: " + here + ": \"transform\" must be an object");
        bool rect = false;
        if (t != nullptr)
            for (const char* k : {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"})
                rect = rect || t->contains(k);
        // This can only turn the flag on: with "pivot" present, "rect": false still yields a
        // RectTransform.
        if (t != nullptr && t->value("rect", false)) rect = true;

        auto go = GameObject::make(std::move(name), rect);
        if (const json* a = member(node, "active")) {
            if (!a->is_boolean()) throw std::runtime_error("template: " + here + ": \"active\" must be true or false");
            go->activeSelf_ = a->get<bool>();
        }
        if (const json* l = member(node, "layer")) {
            if (!l->is_number_integer()) throw std::runtime_error("template: " + here + ": \"layer\" must be an integer");
            go->layer = l->get<int>();
        }
        if (t != nullptr) applyTransform(*t, go->transform(), here);
        if (parent != nullptr) {
            // Both directions are linked by hand: the parent's list holds a share of the object,
            // while the child keeps a plain pointer back. The hook runs after both are set, so it
            // sees the finished link.
            go->transform_->parent_ = parent->transform_;
            parent->transform_->children_.push_back(go);
            go->transform_->OnParentChanged(false);
        }

        if (const json* list = member(node, "components")) {
            if (!list->is_array()) throw std::runtime_error("template: " + here + ": \"components\" must be a list");
            for (const json& entry : *list) {
                const json* type = entry.is_object() ? member(entry, "type") : nullptr;
                if (type == nullptr || !type->is_string())
                    throw std::runtime_error("template: " + here + ": every component needs a \"type\"");
                const std::string typeName = type->get<std::string>();
                std::shared_ptr<Component> c = ComponentRegistry::Create(typeName);
                // Skipping the entry also skips its "enabled" and "fields", so their types are not
                // checked for an unknown component.
                if (!c) {
                    Log::Warning("template: unknown component type \"" + typeName + "\" on object \"" + here +
                                 "\"; the object is created without it");
                    continue;
                }
                if (const json* enabled = member(entry, "enabled")) {
                    if (!enabled->is_boolean()) throw std::runtime_error("template: " + here + ": \"enabled\" of " + typeName + " must be true or false");
                    // The value is checked for every known type but takes effect just on a
                    // Behaviour. It is set before Attach, so the component joins its object
                    // already switched on or off.
                    if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->SetEnabled(enabled->get<bool>());
                }
                // Taken before the move below empties c.
                Component* raw = c.get();
                detail::Lifecycle::Attach(go.get(), std::move(c));
                if (const json* fields = member(entry, "fields")) {
                    if (!fields->is_object()) throw std::runtime_error("template: " + here + ": \"fields\" of " + typeName + " must be an object");
                    // Queued instead of applied, because a "ref" may name an object that appears
                    // later in the document.
                    pending.push_back({raw, fields, ComponentRegistry::Setter(typeName), typeName});
                }
            }
        }
        if (const json* children = member(node, "children")) {
            if (!children->is_array()) throw std::runtime_error("template: " + here + ": \"children\" must be a list");
            // The returned pointer can be dropped, since the recursive call has already added the
            // child to this object's list.
            for (const json& child : *children) build(child, go.get(), here, level + 1);
        }
        return go;
    }

    static void applyTransform(const json& t, Transform& tr, const std::string& where) {
        if (const json* v = member(t, "position")) tr.localPosition = TemplateContext::ToVector3(*v);
        if (const json* v = member(t, "rotation")) {
            if (!v->is_array() || v->size() != 4) throw std::runtime_error("template: " + where + ": \"rotation\" must be [x, y, z, w]");
            tr.localRotation = {num((*v)[0]), num((*v)[1]), num((*v)[2]), num((*v)[3])};
        }
        // Read after "rotation", so the Euler angles win when a template gives both.
        if (const json* v = member(t, "euler")) {
            const Vector3 e = TemplateContext::ToVector3(*v);
            tr.localRotation = Quaternion::Euler(e.x, e.y, e.z);
        }
        if (const json* v = member(t, "scale")) tr.localScale = TemplateContext::ToVector3(*v);
        if (auto* r = dynamic_cast<RectTransform*>(&tr)) {
            // The object has no parent yet: "position" and "anchoredPosition" both give the offset
            // from the anchor point, which the layout keeps once the object is in its parent.
            if (const json* v = member(t, "anchorMin")) r->SetAnchorMin(TemplateContext::ToVector2(*v));
            if (const json* v = member(t, "anchorMax")) r->SetAnchorMax(TemplateContext::ToVector2(*v));
            if (const json* v = member(t, "pivot")) r->SetPivot(TemplateContext::ToVector2(*v));
            if (const json* v = member(t, "sizeDelta")) r->SetSizeDelta(TemplateContext::ToVector2(*v));
            // Comes last, so that it wins over "position" and is set against the final anchors,
            // pivot and size.
            if (const json* v = member(t, "anchoredPosition")) r->SetAnchoredPosition(TemplateContext::ToVector2(*v));
        }
    }

    // Builds every root, applies the fields, then hands the trees to the World and wakes them.
    std::vector<std::shared_ptr<GameObject>> instantiate(const std::vector<const json*>& nodes, Transform* parent,
                                                         bool worldPositionStays = false) {
        World& world = World::Get();
        std::vector<std::shared_ptr<GameObject>> roots;
        try {
            // The trees are all built before any field is applied, so a setter in the first root
            // can refer to an object in the last.
            for (const json* n : nodes) roots.push_back(build(*n, nullptr, ""));
            // build measured each tree from level 1; here the parent's depth is added. With a
            // parent at depth 3 and a tree of height 2, the total checked is 5.
            for (const auto& r : roots) Transform::CheckDepthUnder(parent, r->transform(), "Instantiate");
            TemplateContext::Impl impl;
            impl.roots = &roots;
            impl.loader = world.loop().templateAssetLoader;
            TemplateContext context(impl);
            // Fields are applied in build order: an object's own components before those of its
            // children. A setter may therefore reach a referenced component whose own fields are
            // not set yet.
            for (const Pending& p : pending) {
                if (p.setter) {
                    p.setter(*p.component, *p.fields, context);
                } else {
                    const FieldReader none(p.typeName, *p.fields, context);  // a kind without a setter knows no field
                }
            }
        } catch (...) {
            // No root has been placed yet, so undoing the work means marking the finished trees
            // destroyed and letting roots drop them.
            for (const auto& r : roots) detail::Lifecycle::MarkTreeDestroyed(r.get());
            throw;
        }
        for (const auto& r : roots) {
            const Transform& t = *r->transform_;
            // The template's root values double as the world pose; place uses them when
            // worldPositionStays is true and otherwise leaves them as local values.
            place(*r, parent, worldPositionStays, {t.localPosition, t.localRotation, t.localScale});
        }
        // A separate loop, so that every root is in place before the first one is activated.
        // Callbacks of one root may destroy a later one, hence the check.
        for (const auto& r : roots)
            if (!r->destroyed()) detail::Lifecycle::ActivateTree(r.get());
        return roots;
    }

    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };

    // Puts a built tree into the World under parent (or as a root); with worldPositionStays it
    // takes `world` as its world position, rotation and scale there.
    static void place(GameObject& root, Transform* parent, bool worldPositionStays, const Pose& world) {
        Transform& t = *root.transform_;
        if (parent != nullptr) {
            t.parent_ = parent;
            // The parent's list takes a share of the object, which keeps it alive after the caller
            // drops the returned pointer.
            parent->children_.push_back(root.shared());
            parent->OnChildrenChanged();
        } else {
            detail::Lifecycle::AddRoot(root.shared());
        }
        // Needs parent_ to be set already, since SetWorldPose converts through the parent. The
        // hook follows, so it sees the converted values.
        if (worldPositionStays) t.SetWorldPose(world.position, world.rotation, world.scale);
        t.OnParentChanged(worldPositionStays);
    }

    // Filled by build and not cleared, so one builder serves one instantiate call; the callers
    // create a fresh one each time.
    std::vector<Pending> pending;

    // Copies one object and its subtree outside the World, recording every original -> copy.
    static std::shared_ptr<GameObject> copyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                                                std::vector<Component*>& copies) {
        const auto* rectOriginal = dynamic_cast<const RectTransform*>(&original.transform());
        auto go = GameObject::make(original.name(), rectOriginal != nullptr);
        go->activeSelf_ = original.activeSelf_;
        go->layer = original.layer;
        Transform& t = go->transform();
        t.localPosition = original.transform().localPosition;
        t.localRotation = original.transform().localRotation;
        t.localScale = original.transform().localScale;
        // The layout values go on top of the plain local ones, with the anchored position after
        // the anchors, pivot and size.
        if (rectOriginal != nullptr) {
            auto* r = go->rectTransform();
            r->SetAnchors(rectOriginal->anchorMin(), rectOriginal->anchorMax());
            r->SetPivot(rectOriginal->pivot());
            r->SetSizeDelta(rectOriginal->sizeDelta());
            r->SetAnchoredPosition3D(rectOriginal->anchoredPosition3D());
        }
        // Object and transform get separate entries, so that references to either can be remapped.
        map.add(&original, go.get());
        map.add(&original.transform(), &t);
        if (parent != nullptr) {
            t.parent_ = parent->transform_;
            parent->transform_->children_.push_back(go);
            t.OnParentChanged(false);
        }
        for (const auto& c : original.components_) {
            // make has already given the copy its transform, so cloning the original's would add a
            // second one.
            if (c.get() == original.transform_ || c->destroyed()) continue;
            std::shared_ptr<Component> copy = c->Clone();
            if (!copy) {
                Log::Warning("Instantiate: " + std::string(c->typeName()) + " on \"" + original.name() +
                             "\" cannot be copied; the clone is made without it");
                continue;
            }
            map.add(c.get(), copy.get());
            // Collected for the remapping pass that follows the whole copy.
            copies.push_back(copy.get());
            detail::Lifecycle::Attach(go.get(), std::move(copy));
        }
        for (const auto& child : original.transform_->children_)
            if (!child->destroyed()) copyTree(*child, go.get(), map, copies);
        return go;
    }

    static std::shared_ptr<GameObject> clone(const GameObject& original, Transform* parent, bool worldPositionStays) {
        // Checked before copying, so a tree that would end up too deep throws with nothing to
        // undo.
        Transform::CheckDepthUnder(parent, original.transform(), "Instantiate");
        CloneMap map;
        std::vector<Component*> copies;
        // The copy stays detached until it is complete, so cloning an object under itself or one
        // of its descendants does not copy the copy.
        auto root = copyTree(original, nullptr, map, copies);
        try {
            // Needs the finished map, because a component may refer to an object that was copied
            // after it.
            for (Component* c : copies) c->RemapReferences(map);
        } catch (...) {
            detail::Lifecycle::MarkTreeDestroyed(root.get());
            throw;
        }
        const Transform& o = original.transform();
        place(*root, parent, worldPositionStays, {o.position(), o.rotation(), o.lossyScale()});
        detail::Lifecycle::ActivateTree(root.get());
        return root;
    }
};

std::shared_ptr<GameObject> Instantiate(const json& object, Transform* parent, bool worldPositionStays) {
    if (parent != nullptr && (parent->gameObject() == nullptr || parent->gameObject()->destroyed()))
        throw std::invalid_argument("Instantiate: the parent is destroyed");
    TemplateBuilder builder;
    // One node in gives one root out, so front() has an element to return.
    return builder.instantiate({&object}, parent, worldPositionStays).front();
}

std::shared_ptr<GameObject> Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    World::Get();
    if (original.destroyed()) throw std::invalid_argument("Instantiate: the original \"" + original.name() + "\" is destroyed");
    if (parent != nullptr && (parent->gameObject() == nullptr || parent->gameObject()->destroyed()))
        throw std::invalid_argument("Instantiate: the parent is destroyed");
    return TemplateBuilder::clone(original, parent, worldPositionStays);
}

Component* Instantiate(const Component& original, Transform* parent, bool worldPositionStays) {
    const GameObject* owner = original.gameObject();
    if (owner == nullptr || original.destroyed()) throw std::invalid_argument("Instantiate: the original component is destroyed");
    // The copy outlives this local pointer, because place has handed a share of it to the parent
    // or to AddRoot.
    std::shared_ptr<GameObject> copy = Instantiate(*owner, parent, worldPositionStays);
    // The counterpart is the one at the same place among the components of its type.
    const std::vector<Component*> originals = owner->GetComponents(original.typeName());
    const std::vector<Component*> copies = copy->GetComponents(original.typeName());
    // The second of two components of one type maps to copies[1]. If the type could not be cloned,
    // copies has no counterpart and the result is nullptr.
    for (size_t i = 0; i < originals.size() && i < copies.size(); ++i)
        if (originals[i] == &original) return copies[i];
    return nullptr;
}

std::shared_ptr<GameObject> Instantiate(const TemplateAsset& asset, Transform* parent, bool worldPositionStays) {
    return Instantiate(asset.document(), parent, worldPositionStays);
}

std::vector<std::shared_ptr<GameObject>> InstantiateRoots(const json& objects) {
    if (!objects.is_array()) throw std::runtime_error("scene: \"objects\" must be a list");
    std::vector<const json*> nodes;
    for (const json& o : objects) nodes.push_back(&o);
    TemplateBuilder builder;
    // A single call for the whole list puts the roots into one context, where they can find one
    // another. An empty list gives an empty result.
    return builder.instantiate(nodes, nullptr);
}

void SetTemplateAssetLoader(std::function<std::shared_ptr<Asset>(AssetKind, std::string_view)> loader) {
    // Each JSON instantiation takes its own copy of the loader before applying fields, so a change
    // made here affects later ones.
    World::Get().loop().templateAssetLoader = std::move(loader);
}

}  // namespace platform
