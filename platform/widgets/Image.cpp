/*
 * Supplies the natural sizes of images and raw textures, which SetNativeSize writes into the
 * rectangle, and keeps the fill share in range.
 */
#include "platform/widgets/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/world/RectTransform.h"

namespace platform {

namespace {

void sizeTo(RectTransform* r, Vector2 size) {
    if (r == nullptr) return;
    r->SetSizeWithCurrentAnchors(RectAxis::Horizontal, size.x);
    r->SetSizeWithCurrentAnchors(RectAxis::Vertical, size.y);
}

}  // namespace

// NaN is handled first because it compares false with both bounds and would pass through
// std::clamp.
void Image::SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

Vector2 Image::preferredSize() const {
    if (sprite) return {sprite->width(), sprite->height()};
    return Graphic::preferredSize();
}

void Image::SetNativeSize() {
    if (sprite) sizeTo(rectTransform(), {sprite->width(), sprite->height()});
}

Vector2 RawImage::preferredSize() const {
    // A texture 200 pixels wide with a uv width of 0.5 prefers 100.
    if (texture) return {texture->width() * uvRect.width, texture->height() * uvRect.height};
    return Graphic::preferredSize();
}

void RawImage::SetNativeSize() {
    if (texture) sizeTo(rectTransform(), preferredSize());
}

}  // namespace platform
