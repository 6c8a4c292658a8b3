#pragma once
// A camera, headless: what it sees and the conversions between world, viewport and screen space
// (orthographic and perspective). It looks along its local +z axis, its local +y is up.
// Viewport space: (0, 0) lower-left to (1, 1) upper-right of the camera's rect, z the distance
// along the view axis in world units. Screen space: pixels, with the same z.
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Camera : public Behaviour {
public:
    std::string_view typeName() const override { return "Camera"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Camera>(*this); }

    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;             // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};       // viewport rectangle as fractions of the screen
    bool isMain = false;         // the main camera (Camera::main)
    int cullingMask = -1;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

    // The first enabled camera marked isMain; nullptr when none.
    static Camera* main();
    // The enabled cameras in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    Rect pixelRect() const;
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }
    float aspect() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // The ray from the camera through a screen point (direction normalised).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
