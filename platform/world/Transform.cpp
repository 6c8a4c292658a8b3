/*
 * Keeps the object hierarchy and converts between local and world space. Only local values are
 * stored; world position, rotation and scale are worked out by walking up the parents at each
 * call, and the world setters convert back through the parent. Parents hold their children through
 * shared pointers, while a child has a plain pointer to its parent, so both sides must change
 * together. Reparenting ties the two halves together: it saves the world pose, moves the
 * ownership, restores the pose if asked, and then notifies and activates or deactivates.
 */
#include "platform/world/Transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

using detail::Lifecycle;

namespace {

// Divides per axis and gives 0 where the divisor is 0, so a flattened parent does not produce
// infinities: 6 / 2 is 3, but 6 / 0 is 0.
Vector3 divide(const Vector3& a, const Vector3& b) {
    auto d = [](float x, float y) { return y != 0 ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}

}  // namespace

Transform::Transform() = default;

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &children_[static_cast<size_t>(index)]->transform();
}

// Follows the first live child that matches each segment and does not go back to try a later
// sibling of the same name. An empty path gives this transform, and so "Body/" gives the same
// result as "Body".
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : t->children_)
            if (!child->destroyed() && child->name() == part) {
                next = &child->transform();
                break;
            }
        if (next == nullptr) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, which SetParent relies on to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Counts this transform too, so a root has depth 1.
int Transform::depth() const {
    int levels = 0;
    for (const Transform* t = this; t != nullptr; t = t->parent_) ++levels;
    return levels;
}

// Uses an explicit stack instead of recursion. This transform is level 1, so an object with a
// child and a grandchild has height 3.
int Transform::height() const {
    int tallest = 0;
    std::vector<std::pair<const Transform*, int>> open{{this, 1}};
    while (!open.empty()) {
        const auto [t, level] = open.back();
        open.pop_back();
        tallest = std::max(tallest, level);
        for (const auto& child : t->children_) open.emplace_back(&child->transform(), level + 1);
    }
    return tallest;
}

void Transform::CheckDepthUnder(const Transform* parent, const Transform& subtree, std::string_view what) {
    const int above = parent != nullptr ? parent->depth() : 0;
    if (above + subtree.height() > kMaxHierarchyDepth)
        throw std::invalid_argument(std::string(what) + ": the hierarchy would be deeper than " +
                                    std::to_string(kMaxHierarchyDepth) + " levels");
}

int Transform::GetSiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& list = parent_->children_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == gameObject()) return static_cast<int>(i);
    return 0;
}

// The index is the place after the move, because the item is removed before it is inserted. In A B
// C D, moving A to 2 leaves B C D and then gives B C A D; an index of 99 is clamped to 3.
void Transform::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& list = parent_->children_;
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto item = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(item));
    if (from != to) parent_->OnChildrenChanged();
}

void Transform::SetAsLastSibling() {
    if (parent_ != nullptr) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (go == nullptr || go->destroyed()) throw std::logic_error("SetParent: the object is destroyed");
    // An object without a parent that is not a root yet passes this check, so SetParent(nullptr)
    // can still make it one.
    if (parent == parent_ && (parent != nullptr || go->isRoot_)) return;
    if (parent != nullptr) {
        if (parent->IsChildOf(this)) throw std::invalid_argument("SetParent: cannot parent an object under itself");
        if (parent->gameObject() == nullptr || parent->gameObject()->destroyed())
            throw std::invalid_argument("SetParent: the new parent is destroyed");
        CheckDepthUnder(parent, *this, "SetParent");
    }
    // The pose, active state and old parent must be read before Detach, as they depend on the
    // current parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    const bool wasActive = go->activeInHierarchy();
    Transform* oldParent = parent_;

    // The share held here keeps the object alive while neither the old nor the new owner has it.
    std::shared_ptr<GameObject> owner = Lifecycle::Detach(go);
    if (!owner) owner = go->shared();
    if (parent != nullptr) {
        parent_ = parent;
        parent->children_.push_back(std::move(owner));
    } else {
        Lifecycle::AddRoot(std::move(owner));
    }

    // Runs once the new parent is linked, since the conversion goes through parent_. The hooks
    // come after it and see the final values.
    if (worldPositionStays) SetWorldPose(worldPos, worldRot, worldScale);
    if (oldParent != nullptr) oldParent->OnChildrenChanged();
    if (parent_ != nullptr) parent_->OnChildrenChanged();
    OnParentChanged(worldPositionStays);
    const bool nowActive = go->activeInHierarchy();
    // Compares the effective state, so moving an active object under an inactive parent
    // deactivates its tree, and a move between two active parents triggers neither call.
    if (wasActive != nowActive) {
        if (nowActive) Lifecycle::ActivateTree(go);
        else Lifecycle::DeactivateTree(go);
    }
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(const Vector3& worldPosition) {
    localPosition = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

void Transform::SetRotation(const Quaternion& worldRotation) {
    localRotation = parent_ ? parent_->rotation().Inverse() * worldRotation : worldRotation;
}

// Multiplies the scales axis by axis and ignores the parents' rotations, so it is approximate
// under a rotated parent with uneven scale.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

void Transform::SetWorldPose(const Vector3& worldPosition, const Quaternion& worldRotation, const Vector3& worldScale) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    localScale = parent_ ? divide(worldScale, parent_->lossyScale()) : worldScale;
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    const Quaternion turn = Quaternion::Euler(eulers.x, eulers.y, eulers.z);
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world axes.
    if (relativeTo == Space::Self) localRotation = localRotation * turn;
    else SetRotation(turn * rotation());
}

void Transform::Rotate(const Vector3& axis, float angleDeg, Space relativeTo) {
    const Quaternion turn = Quaternion::AngleAxis(angleDeg, axis);
    if (relativeTo == Space::Self) localRotation = localRotation * turn;
    else SetRotation(turn * rotation());
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 towards = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left as it
    // is.
    if (towards.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(towards, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order: offset, rotation, scale. Unrotated at x = 10 with scale
// 2, local 3 maps to 16, and (16 - 10) / 2 gives 3 again. An axis with zero scale comes back as 0.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return divide(rotation().Inverse() * (world - position()), lossyScale());
}

}  // namespace platform
