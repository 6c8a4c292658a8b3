/*
 * Scrolls by lowering the uv rectangle's x by frame time times speed: at speed 0.5, a frame of
 * 0.02 s moves it by 0.01 texture widths.
 */
#include "ui/UIComponent_BGAnim.h"

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/ui/Image.h"

namespace tavimoor {

void UIComponent_BGAnim::SetRotation_z(float degrees) {
    rotation_z = degrees;
    transform().SetRotation(platform::Quaternion::Euler(0, 0, degrees));
}

void UIComponent_BGAnim::BGMove() {
    auto* image = gameObject()->GetComponent<platform::RawImage>();
    if (image == nullptr) return;
    platform::Rect uv = image->uvRect;
    uv.x -= static_cast<float>(platform::Time::deltaTime()) * speed;
    image->uvRect = uv;
}

}  // namespace tavimoor
