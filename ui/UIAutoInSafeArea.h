#pragma once
// Moves its element once, when it starts, so that it lies inside the device's safe area: the
// element's corners are projected to the screen, compared with the safe area in pixels, and the
// element is shifted (never resized) by the overlap. Taller or wider than the safe area, its lower
// or left edge wins. The UI scale is the x scale of UIManager's Canvas_Top (1 without a manager).
// The projection uses the camera of the element's canvas (an overlay canvas has none: its world
// units are screen pixels), and the scene's main camera for an element outside any canvas.
#include "platform/core/Object.h"
#include "platform/world/Behaviour.h"
#include "platform/world/RectTransform.h"

namespace tavimoor {

class UIAutoInSafeArea : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "UIAutoInSafeArea"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<UIAutoInSafeArea>(*this); }

    platform::Ref<platform::RectTransform> rt;

    void DoIt();

protected:
    void Awake() override;
    void Start() override { DoIt(); }
};

}  // namespace tavimoor
