#pragma once
// Painters: one per drawable kind, each in its own file under render/painters/. The frame walk
// finds a component's painter by its class (PainterTable.h) and knows nothing of what it draws.
//
// Two places in the frame paint:
//   GraphicPainter   a widget graphic, inside its laid-out rectangle, in the canvases' pass;
//   RendererPainter  a scene renderer, through the main camera, in the scene pass (which sorts the
//                    renderers by sorting layer and order and culls them by the camera's mask);
//                    or a UI renderer (the UI skeleton) through its canvas's space, in the
//                    canvases' pass, in sibling order.
// A painter derives from GraphicPainterFor<T> or RendererPainterFor<T> and receives its own kind.
#include <cstdint>

#include <cairo.h>

#include "platform/core/Math.h"
#include "platform/widgets/Camera.h"
#include "render/TextCache.h"
#include "render/TextureCache.h"

namespace platform {
class Graphic;
class Renderer;
}  // namespace platform

namespace render {

// Counters since the renderer was made; a frame's share is the difference around it.
struct RenderStats {
    uint64_t frames = 0;
    uint64_t items = 0;           // graphics and scene renderers handed to their painters
    uint64_t textLayouts = 0;     // labels shaped and rasterised
    uint64_t textureUploads = 0;  // textures decoded, cut or tinted
};

struct Point {
    double x = 0, y = 0;
};

// One frame's drawing: the target, its height (screen y runs up, device y down) and the caches.
struct Frame {
    cairo_t* cr;
    int width, height;
    TextureCache& textures;
    TextCache& text;
    RenderStats& stats;

    Point device(const platform::Vector3& screen) const { return {screen.x, height - screen.y}; }
};

// Screen points of world positions: through a camera, or as they are (overlay canvases are in
// screen pixels already).
struct CanvasSpace {
    const platform::Camera* camera = nullptr;
    platform::Vector3 toScreen(const platform::Vector3& world) const { return camera ? camera->WorldToScreenPoint(world) : world; }
};

// Where a widget graphic paints. cr's user space is its rectangle with y down: (0, 0) the
// upper-left corner, (width(), height()) the lower-right.
struct Area {
    platform::Rect rect;  // the rectangle in the graphic's own space (pivot-relative, y up)
    double alpha = 1;     // the colour's alpha times the group alphas above, in (0, 1]

    double width() const { return rect.width; }
    double height() const { return rect.height; }
    // A point of the graphic's own space in the painting space.
    Point at(platform::Vector2 local) const { return {local.x - rect.x, rect.y + rect.height - local.y}; }
};

class GraphicPainter {
public:
    virtual ~GraphicPainter() = default;
    // graphic is of the class the painter was added for (or derived from it).
    virtual void PaintGraphic(Frame& f, const platform::Graphic& graphic, const Area& area) const = 0;
};

class RendererPainter {
public:
    virtual ~RendererPainter() = default;
    // cr is in device pixels; camera places world points on the screen. renderer is of the class
    // the painter was added for (or derived from it), active, enabled and seen by the camera.
    virtual void PaintRenderer(Frame& f, const CanvasSpace& camera, const platform::Renderer& renderer) const = 0;
};

template <class T>
class GraphicPainterFor : public GraphicPainter {
public:
    virtual void Paint(Frame& f, const T& graphic, const Area& area) const = 0;

private:
    // The table hands a painter only components of its own class or one derived from it.
    void PaintGraphic(Frame& f, const platform::Graphic& graphic, const Area& area) const final {
        Paint(f, static_cast<const T&>(graphic), area);
    }
};

template <class T>
class RendererPainterFor : public RendererPainter {
public:
    virtual void Paint(Frame& f, const CanvasSpace& camera, const T& renderer) const = 0;

private:
    void PaintRenderer(Frame& f, const CanvasSpace& camera, const platform::Renderer& renderer) const final {
        Paint(f, camera, static_cast<const T&>(renderer));
    }
};

}  // namespace render
