#pragma once
// Scrolls a raw image's texture sideways at `speed` texture widths per second (the uv rectangle's x
// falls, so the picture slides towards +x), and turns the element rotation_z degrees about the
// screen axis when it starts and on SetRotation_z.
#include "platform/world/Behaviour.h"

namespace tavimoor {

class UIComponent_BGAnim : public platform::Behaviour {
public:
    UIComponent_BGAnim() { SetWantsUpdate(true); }
    std::string_view typeName() const override { return "UIComponent_BGAnim"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<UIComponent_BGAnim>(*this); }

    float speed = 0;
    float rotation_z = 0;

    void SetSpeed(float s) { speed = s; }
    void SetRotation_z(float degrees);
    // One frame of scrolling; nothing without a RawImage on the element.
    void BGMove();

protected:
    void Start() override { SetRotation_z(rotation_z); }
    void Update() override { BGMove(); }
};

}  // namespace tavimoor
