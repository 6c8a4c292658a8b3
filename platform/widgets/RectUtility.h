#pragma once
// Screen points against rectangles: the conversions the event system and the widgets share.
// eventCamera nullptr means an overlay canvas, whose world units are screen pixels.
#include "platform/core/Math.h"

namespace platform {

class Camera;
class RectTransform;

class RectUtility {
public:
    // The screen point as a point of the rectangle's own space (on its plane); false when the
    // view ray does not meet the plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* eventCamera, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* eventCamera);
    // A world point as a screen point (overlay: the point itself).
    static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world);
    // The screen point's view ray (overlay: straight into the screen).
    static Ray ScreenPointToRay(const Camera* camera, Vector2 screenPoint);
};

}  // namespace platform
