#pragma once
// A slider: a value between minValue and maxValue (whole numbers optionally), set by pressing or
// dragging along its area, raising onValueChanged(value) when the value changes. The fill and the
// handle follow the value through their anchors (the fill spans from the start to the value, the
// handle sits at it). The area is the handle's parent (else the fill's parent, else the slider).
#include "platform/core/Object.h"
#include "platform/widgets/Selectable.h"

namespace platform {

class RectTransform;

class Slider : public Selectable, public DragHandler {
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    std::string_view typeName() const override { return "Slider"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Slider>(*this); }
    void RemapReferences(const CloneMap& map) override;

    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // A range whose max is below its min is misuse (std::invalid_argument). The value is clamped
    // into the new range (and raises onValueChanged if that changes it).
    void SetRange(float minValue, float maxValue);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);

    float value() const { return value_; }
    // Clamped to the range and rounded when wholeNumbers; onValueChanged when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override {}
    void OnDrag(PointerEventData& data) override;

private:
    bool set(float v, bool notify);
    void updateVisuals();
    void fromPointer(const PointerEventData& data);

    float min_ = 0, max_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
    Direction direction_ = Direction::LeftToRight;
};

}  // namespace platform
