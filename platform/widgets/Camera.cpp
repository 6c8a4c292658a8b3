/*
 * Registers enabled cameras with the current World and converts points between world, viewport and
 * screen space. Viewport space is the hub: the world-to-screen calls chain two viewport
 * conversions, so projection and the camera's rect are handled separately. Sizes are read from the
 * screen on every call, so a resize needs no notification.
 */
#include "platform/widgets/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/Screen.h"
#include "platform/widgets/UiMath.h"
#include "platform/widgets/UiState.h"
#include "platform/world/Transform.h"

namespace platform {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Half the view's height at distance z (orthographic: independent of z).
float halfHeight(const Camera& c, float z) {
    return c.orthographic ? c.orthographicSize : z * std::tan(c.fieldOfView * 0.5f * kDegToRad);
}

}  // namespace

void Camera::OnEnable() { detail::Ui().cameras.push_back(this); }

void Camera::OnDisable() { std::erase(detail::Ui().cameras, this); }

Camera* Camera::main() {
    // The list is in enable order, so of two cameras marked isMain the one enabled first wins.
    for (Camera* c : detail::Ui().cameras)
        if (c->isMain) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return detail::Ui().cameras; }

Rect Camera::pixelRect() const {
    const Vector2 s = Screen::size();
    return {rect.x * s.x, rect.y * s.y, rect.width * s.x, rect.height * s.y};
}

float Camera::aspect() const {
    const Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform& t = transform();
    // Into the camera's local axes; its transform's scale plays no part.
    const Vector3 v = t.rotation().Inverse() * (world - t.position());
    const float h = halfHeight(*this, v.z);
    // A perspective view has zero height at the camera's own plane (z = 0), so the centre is
    // returned instead of dividing by zero.
    if (h == 0) return {0.5f, 0.5f, v.z};
    const float w = h * aspect();
    // With orthographicSize 5, a local y of 2.5 gives 0.5 + 2.5 / 10 = 0.75.
    return {0.5f + v.x / (2 * w), 0.5f + v.y / (2 * h), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    const Transform& t = transform();
    const float h = halfHeight(*this, vp.z);
    const float w = h * aspect();
    const Vector3 v{(vp.x - 0.5f) * 2 * w, (vp.y - 0.5f) * 2 * h, vp.z};
    return t.position() + t.rotation() * v;
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& vp) const {
    const Rect p = pixelRect();
    return {p.x + vp.x * p.width, p.y + vp.y * p.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    const Rect p = pixelRect();
    return {p.width != 0 ? (s.x - p.x) / p.width : 0, p.height != 0 ? (s.y - p.y) / p.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const Vector3& vp) const {
    const Transform& t = transform();
    if (orthographic) {
        // Orthographic rays are parallel: the origin shifts with the point while the direction
        // stays the camera's forward axis.
        const Vector3 origin = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
        return {origin, detail::Normalized(t.rotation() * Vector3{0, 0, 1})};
    }
    // The perspective direction runs from the camera through the near-plane point, so
    // nearClipPlane must be positive for it to point forward.
    const Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    return {nearPoint, detail::Normalized(nearPoint - t.position())};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace platform
