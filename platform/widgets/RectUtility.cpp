/*
 * Converts between screen points, world points and the plane of a rectangle. The containment test
 * builds on the local-point conversion, which casts the screen point's ray onto that plane, so a
 * rotated rectangle is tested in its own space.
 */
#include "platform/widgets/RectUtility.h"

#include "platform/widgets/Camera.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/RectTransform.h"

namespace platform {

Ray RectUtility::ScreenPointToRay(const Camera* camera, Vector2 p) {
    if (camera != nullptr) return camera->ScreenPointToRay({p.x, p.y, 0});
    // Starting a million units before z = 0 puts planes at ordinary depths ahead of the ray.
    return {{p.x, p.y, -1.0e6f}, {0, 0, 1}};
}

Vector2 RectUtility::WorldToScreenPoint(const Camera* camera, const Vector3& world) {
    if (camera == nullptr) return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                     const Camera* eventCamera, Vector2& localPoint) {
    const Ray ray = ScreenPointToRay(eventCamera, screenPoint);
    const Vector3 normal = rect.rotation() * Vector3{0, 0, 1};
    Vector3 hit;
    if (!detail::IntersectPlane(ray, rect.position(), normal, hit)) return false;
    const Vector3 local = rect.InverseTransformPoint(hit);
    localPoint = {local.x, local.y};
    return true;
}

bool RectUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* eventCamera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, eventCamera, local)) return false;
    const Rect r = rect.rect();
    // All four edges count as inside, so a point on the shared edge of two touching rectangles is
    // in both.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

}  // namespace platform
