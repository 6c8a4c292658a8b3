#pragma once
// A rectangular mask: what lies outside its rectangle (shrunk by padding) is neither drawn nor hit
// for the maskable graphics below it.
#include "platform/core/Math.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Camera;

class RectMask : public Behaviour {
public:
    std::string_view typeName() const override { return "RectMask"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<RectMask>(*this); }

    Vector4 padding;  // left, bottom, right, top, in the mask's own units

    // The clipping rectangle in the mask's own space.
    Rect clipRect() const;
    bool ContainsScreenPoint(Vector2 screenPoint, const Camera* eventCamera) const;
};

}  // namespace platform
