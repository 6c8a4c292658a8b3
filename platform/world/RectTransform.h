#pragma once
// The transform of user-interface objects: a rectangle placed by anchors (fractions of the parent's
// rectangle), a pivot and an offset.
//
// Maths (all in the parent's local space, whose origin is the parent's pivot):
//   size          = sizeDelta + (anchorMax - anchorMin) × parent size
//   anchor point  = parent rect min + parent size × lerp(anchorMin, anchorMax, pivot)
//   localPosition = anchor point + anchoredPosition          (z: anchoredPosition3D.z)
//   rect()        = (-pivot × size, size)                    (in this object's own space)
// A parent that is not a RectTransform counts as an empty rectangle at its origin.
//
// The local position stays the one truth of where the object is (tweens and the platform write
// it); anchoredPosition is read from it against the anchor point of the last layout. When the
// anchor point moves (the parent was resized, the anchors or pivot changed), the layout moves the
// local position with it, so anchoredPosition keeps its value, as authored layouts expect.
//
// Layout is lazy and incremental: a change marks this rectangle dirty; the layout pass of the
// frame (after LateUpdate) lays out only dirty subtrees, and descends into a child only when its
// parent's rectangle changed or the child is dirty itself. Reading rect(), the corners or
// anchoredPosition lays out pending changes above the object first, so reads are always current.
// A child placer (the widgets' layout groups) places a rectangle's children inside the same pass.
#include <array>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/world/Transform.h"

namespace platform {
namespace detail {
struct LayoutPass;
}

// What places a rectangle's children (the widgets' layout groups): attached to one rectangle, the
// layout pass calls it whenever that rectangle was laid out anew.
class ChildPlacer {
public:
    virtual void PlaceChildren() = 0;

protected:
    ~ChildPlacer() = default;
};

// The rectangle axis enumeration.
enum class RectAxis : int { Horizontal = 0, Vertical = 1 };
enum class RectEdge : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };

class RectTransform : public Transform {
public:
    RectTransform();
    std::string_view typeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    // Both anchors at once (one dirty mark).
    void SetAnchors(Vector2 min, Vector2 max);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);

    // The pivot's offset from the anchor point.
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    // Lower-left and upper-right corners relative to the anchors' corners.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);
    // Makes the rectangle `size` long along the axis, keeping the anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors the rectangle to one edge of the parent, `inset` from it, `size` long.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

    // The rectangle in its own space (relative to the pivot).
    Rect rect() const;
    Vector2 size() const;
    // Corners in order lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;
    // True when the world point, projected on this rectangle's plane along its normal, lies inside.
    bool ContainsWorldPoint(const Vector3& world) const;

    // Marks this rectangle for the next layout pass (setters do this themselves).
    void MarkLayoutDirty();
    bool layoutDirty() const { return dirty_; }
    // Lays out pending changes of this rectangle and everything above it now.
    void ForceUpdateRectTransform() const;

    // The enabled child placer on this object, if any (set by the placer itself).
    ChildPlacer* childPlacer() const { return placer_; }
    void SetChildPlacer(ChildPlacer* placer) { placer_ = placer; }

    // For child placers, inside the layout pass: the rectangle as last laid out, without laying out.
    Rect laidOutRect() const { return rect_; }
    // For child placers: anchors this rectangle at its parent's top-left corner and puts it at
    // (x, y) from that corner (y downwards), w by h, inside the parent's laid-out rectangle.
    void PlaceInParent(float x, float y, float w, float h);

    void OnParentChanged(bool worldPositionStays) override;
    void OnChildrenChanged() override;

private:
    friend struct detail::LayoutPass;

    void ensureLaidOut() const;
    // Recomputes the cached rectangle and anchor point from the parent's cache; true when the
    // rectangle changed (children must follow).
    bool layoutSelf();
    Vector2 computeAnchorPoint(const Rect& parentRect) const;
    Rect parentRect() const;
    // A change of this rectangle that a layout group on the parent must hear about.
    void notifyParentGroup();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Rect rect_{-50, -50, 100, 100};
    Vector2 anchorPoint_;
    bool dirty_ = true;    // needs layout
    bool listed_ = false;  // in the World's dirty list
    ChildPlacer* placer_ = nullptr;
};

}  // namespace platform
