#pragma once
// Position, rotation and scale relative to the parent, and the parent/children links. The transform
// owns its child objects; destroying an object destroys its children.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Component.h"

namespace platform {
namespace detail {
struct Lifecycle;
}

class GameObject;

// An object hierarchy is at most this many levels deep (a root is level 1). Every walk over a
// hierarchy (activation, layout, drawing, hit tests, destruction) may recurse once per level, so
// the bound is kept where objects get a parent: SetParent, Instantiate under a parent, templates.
inline constexpr int kMaxHierarchyDepth = 512;

class Transform : public Component {
public:
    Transform();
    Transform(const Transform&) = delete;  // only components are copied (Component::Clone)
    std::string_view typeName() const override { return "Transform"; }

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};

    Transform* parent() const { return parent_; }
    // Moves this object under `parent` (nullptr: a root of the scene). With worldPositionStays the
    // world position, rotation and scale are kept. Parenting under oneself or a descendant throws
    // std::invalid_argument, and so does a move that would make the hierarchy deeper than
    // kMaxHierarchyDepth. Activation callbacks run when the move changes activeInHierarchy.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();

    int childCount() const { return static_cast<int>(children_.size()); }
    // nullptr when out of range.
    Transform* GetChild(int index) const;
    // A descendant by name or relative path "a/b/c"; nullptr if none.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    // Levels from the root down to this transform (1 for a root), and levels of the subtree it
    // heads (1 for a leaf, destroyed children included); neither recurses.
    int depth() const;
    int height() const;
    // Throws std::invalid_argument "<what>: ..." when `subtree` under `parent` would be deeper than
    // kMaxHierarchyDepth; nullptr is the scene root.
    static void CheckDepthUnder(const Transform* parent, const Transform& subtree, std::string_view what);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    Vector3 position() const;
    void SetPosition(const Vector3& worldPosition);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& worldRotation);
    Vector3 lossyScale() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;

    // Hooks for the rectangle layout, called by the platform: this object got a new parent or
    // entered the scene (worldPositionStays: its world position was kept), or the list, order or
    // active state of this transform's children changed.
    virtual void OnParentChanged(bool worldPositionStays) {}
    virtual void OnChildrenChanged() {}

private:
    friend class GameObject;
    friend class World;
    friend struct detail::Lifecycle;
    friend class TemplateBuilder;

    Transform* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
};

}  // namespace platform
