/*
 * Keeps each rectangle's cached size and anchor point in step with its anchors, pivot, size delta
 * and parent. The setters of those fields settle pending layout, change the field, mark the
 * rectangle dirty and tell a parent that has a placer; reads first lay out from the topmost dirty
 * ancestor. The anchored position is not stored: it is localPosition minus the cached
 * anchorPoint_, so code that changes one must account for the other.
 */
#include "platform/world/RectTransform.h"

#include "platform/world/GameObject.h"
#include "platform/world/detail/RectLayoutState.h"

namespace platform {

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

RectTransform::RectTransform() = default;

// The flag is set even when the rectangle cannot be listed, because ensureLaidOut looks only at
// dirty_. listed_ keeps a rectangle from entering the World's list twice.
void RectTransform::MarkLayoutDirty() {
    dirty_ = true;
    if (listed_ || destroyed()) return;
    detail::RectLayoutState* layout = detail::RectLayoutIfAny();
    if (layout == nullptr) return;
    // Only objects held by a shared pointer can be listed; others are found dirty on read.
    auto self = std::dynamic_pointer_cast<RectTransform>(weak_from_this().lock());
    if (!self) return;
    listed_ = true;
    layout->dirty.push_back(std::move(self));
}

// Only a parent with a placer depends on its children, so other parents are left unmarked.
void RectTransform::notifyParentGroup() {
    if (auto* p = dynamic_cast<RectTransform*>(parent()); p != nullptr && p->placer_ != nullptr) p->MarkLayoutDirty();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    if (v == anchorMin_) return;
    ensureLaidOut();
    anchorMin_ = v;
    MarkLayoutDirty();
    notifyParentGroup();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (v == anchorMax_) return;
    ensureLaidOut();
    anchorMax_ = v;
    MarkLayoutDirty();
    notifyParentGroup();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    ensureLaidOut();
    anchorMin_ = min;
    anchorMax_ = max;
    MarkLayoutDirty();
    notifyParentGroup();
}

void RectTransform::SetPivot(Vector2 v) {
    if (v == pivot_) return;
    ensureLaidOut();
    pivot_ = v;
    MarkLayoutDirty();
    notifyParentGroup();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (v == sizeDelta_) return;
    ensureLaidOut();
    sizeDelta_ = v;
    MarkLayoutDirty();
    notifyParentGroup();
}

Vector2 RectTransform::anchoredPosition() const {
    ensureLaidOut();
    return {localPosition.x - anchorPoint_.x, localPosition.y - anchorPoint_.y};
}

// Does not mark this rectangle dirty, since layoutSelf derives neither the size nor the anchor
// point from the position.
void RectTransform::SetAnchoredPosition(Vector2 v) {
    ensureLaidOut();
    localPosition.x = anchorPoint_.x + v.x;
    localPosition.y = anchorPoint_.y + v.y;
    notifyParentGroup();  // a group decides where its children go
}

Vector3 RectTransform::anchoredPosition3D() const {
    const Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition.z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    SetAnchoredPosition({v.x, v.y});
    localPosition.z = v.z;
}

Vector2 RectTransform::offsetMin() const {
    const Vector2 a = anchoredPosition();
    return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

// Moves the lower-left corner while the upper-right one stays: the size shrinks by the shift and
// the pivot takes its share. With size delta 100, pivot 0.5 and position 0, changing the offset
// from -50 to -30 gives a shift of 20, size delta 80 and position 10, so the upper offset is still
// 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 offset = v - offsetMin();
    SetSizeDelta(sizeDelta_ - offset);
    const Vector2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * (1 - pivot_.x), a.y + offset.y * (1 - pivot_.y)});
}

Vector2 RectTransform::offsetMax() const {
    const Vector2 a = anchoredPosition();
    return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    SetSizeDelta(sizeDelta_ + offset);
    const Vector2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * pivot_.x, a.y + offset.y * pivot_.y});
}

// Subtracts the part of the size that the anchors already supply. For size 300 in a parent 400
// wide with anchors 0.25 and 0.75, that part is 200 and the delta becomes 100.
void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const Rect pr = parentRect();
    Vector2 d = sizeDelta_;
    if (axis == RectAxis::Horizontal) d.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    else d.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const bool horizontal = edge == RectEdge::Left || edge == RectEdge::Right;
    const bool fromMax = edge == RectEdge::Top || edge == RectEdge::Right;
    const float anchor = fromMax ? 1.0f : 0.0f;
    Vector2 amin = anchorMin_, amax = anchorMax_, d = sizeDelta_;
    (horizontal ? amin.x : amin.y) = anchor;
    (horizontal ? amax.x : amax.y) = anchor;
    (horizontal ? d.x : d.y) = size;
    SetAnchors(amin, amax);
    SetSizeDelta(d);
    Vector2 a = anchoredPosition();
    // For the right edge with inset 10, size 100 and pivot 0.5 the position is -60, which puts the
    // rectangle's right side 10 inside the parent's.
    const float p = horizontal ? pivot_.x : pivot_.y;
    (horizontal ? a.x : a.y) = fromMax ? -inset - size * (1 - p) : inset + size * p;
    SetAnchoredPosition(a);
}

Rect RectTransform::rect() const {
    ensureLaidOut();
    return rect_;
}

Vector2 RectTransform::size() const {
    const Rect r = rect();
    return {r.width, r.height};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0},
            Vector3{r.x + r.width, r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> c = GetLocalCorners();
    // Mapped only after the corners were read, because that read can run a layout that moves
    // localPosition.
    for (Vector3& v : c) v = TransformPoint(v);
    return c;
}

bool RectTransform::ContainsWorldPoint(const Vector3& world) const {
    const Vector3 local = InverseTransformPoint(world);
    const Rect r = rect();
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

Rect RectTransform::parentRect() const {
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Vector2 RectTransform::computeAnchorPoint(const Rect& pr) const {
    return {pr.x + pr.width * lerp(anchorMin_.x, anchorMax_.x, pivot_.x),
            pr.y + pr.height * lerp(anchorMin_.y, anchorMax_.y, pivot_.y)};
}

// Reads the parent's cached rectangle directly, so the parent must be laid out first. Size delta
// -20 with anchors 0 and 1 under a parent 400 wide gives 380.
bool RectTransform::layoutSelf() {
    Rect pr;
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) pr = p->rect_;
    const Vector2 size{sizeDelta_.x + (anchorMax_.x - anchorMin_.x) * pr.width,
                       sizeDelta_.y + (anchorMax_.y - anchorMin_.y) * pr.height};
    const Vector2 anchor = computeAnchorPoint(pr);
    // The anchored position is kept: the local position follows the anchor point.
    localPosition.x += anchor.x - anchorPoint_.x;
    localPosition.y += anchor.y - anchorPoint_.y;
    anchorPoint_ = anchor;
    const Rect r{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    const bool changed = !(r == rect_);
    rect_ = r;
    dirty_ = false;
    return changed;
}

void RectTransform::ensureLaidOut() const {
    // The topmost dirty rectangle on the way up decides where the layout must start.
    const RectTransform* top = nullptr;
    // The walk goes on to the root instead of stopping at the first hit, so the last match is the
    // topmost.
    for (const Transform* t = this; t != nullptr; t = t->parent())
        if (const auto* r = dynamic_cast<const RectTransform*>(t); r != nullptr && r->dirty_) top = r;
    if (top == nullptr) return;
    detail::LayoutPass::LayoutTree(const_cast<RectTransform*>(top), detail::RectLayoutIfAny());
}

void RectTransform::ForceUpdateRectTransform() const { ensureLaidOut(); }

void RectTransform::PlaceInParent(float x, float y, float w, float h) {
    // Inside the layout pass: the parent's rectangle as just laid out, without starting a layout.
    const auto* p = dynamic_cast<const RectTransform*>(parent());
    const Rect pr = p != nullptr ? p->rect_ : Rect{};
    anchorMin_ = anchorMax_ = {0, 1};
    sizeDelta_ = {w, h};
    anchorPoint_ = computeAnchorPoint(pr);
    localPosition.x = pr.x + x + w * pivot_.x;
    // The argument y is measured down from the top, while local y grows upwards. With a parent
    // rectangle from -100 to 100, y 10, h 40 and pivot 0.5 the result is 70, so the top side lies
    // at 90.
    localPosition.y = pr.y + pr.height - y - h * (1 - pivot_.y);
    // Sets just the flag, without listing; the pass already running finds the child through its
    // parent.
    dirty_ = true;
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
    if (destroyed()) return;
    if (worldPositionStays) {
        // The platform has already placed the object to keep its world position: the anchor point
        // is taken against the new parent as it is, without moving the object.
        const Rect pr = parentRect();
        // With the new anchor point stored here, the coming layoutSelf has no shift to apply.
        // Without worldPositionStays the old point is kept, and the layout moves the object so
        // that its anchored position survives.
        anchorPoint_ = computeAnchorPoint(pr);
    }
    MarkLayoutDirty();
}

void RectTransform::OnChildrenChanged() {
    if (placer_ != nullptr && !destroyed()) MarkLayoutDirty();
}

}  // namespace platform
