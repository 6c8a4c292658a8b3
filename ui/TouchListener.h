#pragma once
// Relays six touch events on a scene object to script callbacks. Whoever detects the touch (UI
// event bindings or scripts) calls the operation; each forwards to its callback when one is set
// and does nothing otherwise: no filtering, thresholds or state of its own.
#include <functional>
#include <memory>

#include "platform/core/Math.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

class TouchListener : public platform::Behaviour {
public:
    using PositionCallback = std::function<void(platform::Vector2 pos)>;
    using Callback = std::function<void()>;

    std::string_view typeName() const override { return "TouchListener"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<TouchListener>(*this); }

    PositionCallback OnTouchPress;
    PositionCallback OnTouchDrag;
    PositionCallback OnTouchRelease;
    Callback OnTouchCancel;
    Callback OnLongPress;
    Callback OnClick;

    void Press(platform::Vector2 pos) {
        if (OnTouchPress) OnTouchPress(pos);
    }
    void Drag(platform::Vector2 pos) {
        if (OnTouchDrag) OnTouchDrag(pos);
    }
    void Release(platform::Vector2 pos) {
        if (OnTouchRelease) OnTouchRelease(pos);
    }
    void Cancel() {
        if (OnTouchCancel) OnTouchCancel();
    }
    void LongPress() {
        if (OnLongPress) OnLongPress();
    }
    void Click() {
        if (OnClick) OnClick();
    }
};

}  // namespace tavimoor
