/*
 * Works out a rectangle's size from its offset, its anchors and, recursively, the RectTransforms
 * above it.
 */
#include "platform/RectTransform.h"

namespace platform {

Vector2 RectTransform::size() const {
    Vector2 parentSize;
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) parentSize = p->size();
    return {sizeDelta.x + (anchorMax.x - anchorMin.x) * parentSize.x,
            sizeDelta.y + (anchorMax.y - anchorMin.y) * parentSize.y};
}

Rect RectTransform::rect() const {
    const Vector2 s = size();
    // With pivot 0.5 and size 100, x is -50.
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

}  // namespace platform
