#pragma once
// The transform of user-interface objects: a rectangle placed by anchors (fractions of the parent's
// rectangle), a pivot and an offset. Headless: nothing is laid out beyond what rect() computes.
#include "platform/Math.h"
#include "platform/Transform.h"

namespace platform {

class RectTransform : public Transform {
public:
    std::string_view typeName() const override { return "RectTransform"; }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // The rectangle in local coordinates (relative to the pivot): its size is sizeDelta plus the
    // anchors' share of the parent rectangle (a parent that is not a RectTransform counts as 0×0).
    Rect rect() const;
    Vector2 size() const;
};

}  // namespace platform
