#pragma once
// Object templates and scene documents.
//
// An object is a JSON object (every key optional):
//   { "name": "Root", "active": true, "layer": 0,
//     "transform": { "position": [x, y, z], "rotation": [x, y, z, w], "euler": [x, y, z],
//                    "scale": [x, y, z],
//                    "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//                    "anchoredPosition": [x, y], "sizeDelta": [w, h] },
//     "components": [ { "type": "Text", "enabled": true, "fields": { "text": "Hello" } } ],
//     "children": [ <object>, ... ] }
// position/rotation/scale are local; "enabled": false authors a switched-off Behaviour. The object gets a RectTransform when its transform names any
// of the anchor/pivot/size keys (or "rect": true).
//
// Inside "fields", values may refer to objects of the same document by path from a root, the first
// segment being the root's name: {"ref": "Root/Child"}, a component of one:
// {"ref": "Root/Child", "component": "Text"}, or an asset by project path: {"asset": "Assets/..."}.
// Field setters resolve them through the TemplateContext. Every field a kind does not read (any
// field of a kind registered without a setter) is a Warning.
//
// Instantiation builds the whole tree, applies every component's fields, then puts the tree in the
// World (under `parent`, or as a root) and runs Awake/OnEnable for it. A component type that is not
// registered gets a Warning; its object is still created. A document that is not an object tree
// (wrong types) throws std::runtime_error and nothing is created.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"
#include "platform/io/Assets.h"

namespace platform {

class Component;
class GameObject;
class Transform;

class TemplateContext {
public:
    // The object a {"ref": path} value names; nullptr (with a Warning) when it names none.
    GameObject* Object(const nlohmann::json& value) const;
    // The component a {"ref": path, "component": type} value names; nullptr (Warning) if none.
    Component* ComponentRef(const nlohmann::json& value) const;
    template <class T>
    T* ComponentAs(const nlohmann::json& value) const {
        return dynamic_cast<T*>(ComponentRef(value));
    }
    // The asset an {"asset": path} value names, through the World's template asset loader;
    // kind by the path's extension unless given. nullptr (Warning) when not found.
    std::shared_ptr<Asset> AssetRef(const nlohmann::json& value, std::optional<AssetKind> kind = {}) const;

    // Value helpers for setters; they throw std::runtime_error on a wrong shape.
    static Vector2 ToVector2(const nlohmann::json& v);
    static Vector3 ToVector3(const nlohmann::json& v);
    static Color ToColor(const nlohmann::json& v);  // [r, g, b] or [r, g, b, a]

    struct Impl;
    explicit TemplateContext(const Impl& impl) : impl_(impl) {}

private:
    const Impl& impl_;
};

// Instantiates a template under parent (nullptr: a new root of the scene); returns its root. The
// template's root values are local to the parent, or, with worldPositionStays, world values.
std::shared_ptr<GameObject> Instantiate(const TemplateAsset& asset, Transform* parent = nullptr, bool worldPositionStays = false);
std::shared_ptr<GameObject> Instantiate(const nlohmann::json& object, Transform* parent = nullptr, bool worldPositionStays = false);
// Several root objects that may refer to each other (a scene document's "objects").
std::vector<std::shared_ptr<GameObject>> InstantiateRoots(const nlohmann::json& objects);

// Clones an existing object with its children and components under parent (nullptr: a new root),
// keeping the original's local transform values, or with worldPositionStays its world position,
// rotation and scale; the copies get Awake/OnEnable when they end up active. Components whose
// type has no Clone() are left out of the copy (with a warning); references between parts of the
// original tree are remapped by each copy's RemapReferences.
std::shared_ptr<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
// The same for the object of a component; answers the copy's counterpart of `original` (nullptr
// when its type cannot be copied). Throws std::invalid_argument for a component without an object.
Component* Instantiate(const Component& original, Transform* parent = nullptr, bool worldPositionStays = false);

// Where {"asset": ...} references are loaded from in the current World (the host routes them
// through its resource manager); unset: Resources::Load.
void SetTemplateAssetLoader(std::function<std::shared_ptr<Asset>(AssetKind, std::string_view)> loader);

}  // namespace platform
