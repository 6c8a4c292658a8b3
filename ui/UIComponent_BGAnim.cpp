/*
 * Scrolls a RawImage through its uv rectangle and sets the element's z rotation.
 */
#include "ui/UIComponent_BGAnim.h"

#include "platform/widgets/Image.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"

namespace tavimoor {

void UIComponent_BGAnim::SetRotation_z(float degrees) {
    rotation_z = degrees;
    transform().SetRotation(platform::Quaternion::Euler(0, 0, degrees));
}

void UIComponent_BGAnim::BGMove() {
    auto* image = gameObject()->GetComponent<platform::RawImage>();
    if (image == nullptr) return;
    platform::Rect uv = image->uvRect;
    // Scaled by frame time: at speed 0.5, a 0.02 s frame lowers x by 0.01.
    uv.x -= static_cast<float>(platform::Time::deltaTime()) * speed;
    image->uvRect = uv;
}

}  // namespace tavimoor
