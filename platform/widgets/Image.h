#pragma once
// Images: a sprite (from a PNG or an atlas) drawn in the rectangle, and a raw texture with a uv
// rectangle. Headless: state only.
#include <memory>

#include "platform/io/Assets.h"
#include "platform/widgets/Graphic.h"

namespace platform {

class Image : public MaskableGraphic {
public:
    enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    std::string_view typeName() const override { return "Image"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Image>(*this); }

    std::shared_ptr<Sprite> sprite;
    // Shown instead of sprite while set (a selectable's sprite for its state).
    std::shared_ptr<Sprite> overrideSprite;
    Type type = Type::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // The visible share of a filled image, kept in [0, 1].
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }

    // The sprite's size in pixels; the rectangle's size without a sprite.
    Vector2 preferredSize() const override;
    // Sizes the rectangle to the sprite's pixels (anchors kept); nothing without a sprite.
    void SetNativeSize() override;

private:
    float fillAmount_ = 1;
};

class RawImage : public MaskableGraphic {
public:
    std::string_view typeName() const override { return "RawImage"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<RawImage>(*this); }

    // The texture: an image asset (a sprite covering a whole PNG).
    std::shared_ptr<Sprite> texture;
    Rect uvRect{0, 0, 1, 1};

    // The texture's pixels times the uv rectangle's size.
    Vector2 preferredSize() const override;
    void SetNativeSize() override;
};

}  // namespace platform
