#pragma once
// Graphics: the widgets a renderer draws and the event system hits. Headless: a graphic holds its
// colour and what it shows; the renderer reads the laid-out tree and changes nothing.
#include <string_view>

#include "platform/core/Math.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Camera;
class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    std::string_view typeName() const override { return "Graphic"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Graphic>(*this); }

    Color color{1, 1, 1, 1};
    // Only raycast targets receive pointer events.
    bool raycastTarget = true;
    // Clipped by the rectangular masks above (for hits and, later, for drawing).
    bool maskable = true;

    RectTransform* rectTransform() const;
    // The nearest enabled canvas on this object or above it; nullptr outside a canvas.
    Canvas* canvas() const;
    // The event system's hit test: the screen point lies in this rectangle and, when maskable, in
    // every enabled rectangular mask above; no group alpha above switches raycasts off.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
    // The alpha that reaches the screen: the colour's alpha times the group alphas above.
    float visibleAlpha() const;
    // The natural size of what it shows (layout groups use it for children they size); the
    // current rectangle size unless the graphic knows better.
    virtual Vector2 preferredSize() const;
    // Sizes the rectangle to the natural size (images: the sprite's pixels).
    virtual void SetNativeSize() {}

    // The tint laid over the colour (white: none), as a selectable shows its state: it fades from
    // the tint shown now to `target` over `duration` seconds of unscaled time (0: at once).
    void CrossFadeColor(Color target, float duration);
    // The tint at this moment; the colour a renderer shows is color times tint.
    Color tint() const;

private:
    Color tintFrom_{1, 1, 1, 1}, tintTo_{1, 1, 1, 1};
    double tintStart_ = 0;
    float tintDuration_ = 0;
};

// The componentwise product: a colour tinted.
inline Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A graphic that masks clip; a separate kind for scripts and templates.
class MaskableGraphic : public Graphic {
public:
    std::string_view typeName() const override { return "MaskableGraphic"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<MaskableGraphic>(*this); }
};

}  // namespace platform
