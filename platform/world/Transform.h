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

// Which axes a rotation or translation is about: the world's or the object's own.
enum class Space : int { World = 0, Self = 1 };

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
    // Gives the object this world position, rotation and scale under its current parent.
    void SetWorldPose(const Vector3& worldPosition, const Quaternion& worldRotation, const Vector3& worldScale);
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    // Directions: rotated only, neither scaled nor moved.
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().Inverse() * world; }

    // Rotations as Euler angles in degrees (Quaternion::Euler's order), world and local.
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees.x, degrees.y, degrees.z)); }
    Vector3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { localRotation = Quaternion::Euler(degrees.x, degrees.y, degrees.z); }
    // The object's own axes in world space.
    Vector3 right() const { return rotation() * Vector3{1, 0, 0}; }
    Vector3 up() const { return rotation() * Vector3{0, 1, 0}; }
    Vector3 forward() const { return rotation() * Vector3{0, 0, 1}; }

    // Turns by Euler angles (degrees), or by angleDeg about axis, given in the object's own axes
    // (Self) or the world's.
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDeg, Space relativeTo = Space::Self);
    // Moves by translation, given along the object's own axes (Self: rotated, not scaled) or the
    // world's.
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    // Turns the object so that forward points at target and up as near to worldUp as it can.
    void LookAt(const Vector3& target, const Vector3& worldUp = {0, 1, 0});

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
