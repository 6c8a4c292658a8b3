#pragma once
// A canvas: the root of a tree of widgets, with its scale and its place in the drawing order.
//
// A root canvas (no enabled canvas above it) that is not in world space follows the screen: at the
// start of every layout pass its rectangle becomes the screen size divided by the scale factor and
// it is placed on the screen: overlay canvases in screen pixels (world units are pixels, z = 0),
// camera canvases planeDistance in front of their camera, scaled to fill its view. A nested canvas
// belongs to its root's drawing order unless it has overrideSorting.
//
// Drawing and hit-testing order: overlay canvases above camera and world canvases; then by
// renderLayer, then sortingOrder (higher on top), then the order in which they were enabled.
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Camera;
class RectTransform;
namespace detail {
struct UiState;
void UpdateRootCanvases(UiState& ui);
}  // namespace detail

enum class CanvasRenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
enum class CanvasScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Behaviour {
public:
    std::string_view typeName() const override { return "Canvas"; }
    std::shared_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;  // camera mode: the camera it faces; also the camera of its events
    float planeDistance = 100;
    int sortingOrder = 0;
    int renderLayer = 0;
    bool overrideSorting = false;  // nested canvases: sort on their own
    // Scale: a constant factor, or one that fits a reference resolution to the screen, matching
    // width (0) to height (1), interpolated on a logarithmic scale in between.
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;

    bool isRootCanvas() const;
    // The root canvas above (this one when it is a root).
    Canvas* rootCanvas() const;
    // The canvas that decides this one's drawing order (the nearest one that is a root or has
    // overrideSorting).
    Canvas* sortingCanvas() const;
    // The scale factor in use: a root's from its scale mode and the screen, a nested canvas's root's.
    float effectiveScaleFactor() const;
    // The camera that converts screen points for this canvas's widgets; nullptr for overlay.
    Camera* eventCamera() const;

    // Enabled canvases in the order they were enabled.
    static const std::vector<Canvas*>& allCanvases();
    // True when a draws above b (both sorting canvases).
    static bool DrawsAbove(const Canvas& a, const Canvas& b);
    // The nearest enabled canvas on go or above it.
    static Canvas* Of(const GameObject& go);

    uint64_t enableOrder() const { return enableOrder_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t enableOrder_ = 0;
};

}  // namespace platform
