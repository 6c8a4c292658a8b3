/*
 * Keeps a number in a range and mirrors it in the anchors of a fill and a handle. Changes to
 * value, range or rounding pass through set, which limits the number, moves the visuals and then
 * raises the event; a press or drag reaches it through fromPointer and SetNormalizedValue.
 * Direction affects only how the value maps to the area, in updateVisuals and in fromPointer, and
 * the two must mirror each other.
 */
#include "platform/widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/widgets/Camera.h"
#include "platform/widgets/RectUtility.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"

namespace platform {

void Slider::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    fillRect = detail::RefOf(map(fillRect.get()));
    handleRect = detail::RefOf(map(handleRect.get()));
}

void Slider::SetRange(float minValue, float maxValue) {
    // Written as a negation so that a NaN bound is refused too; equal bounds pass.
    if (!(maxValue >= minValue)) throw std::invalid_argument("Slider: maxValue must not be below minValue");
    min_ = minValue;
    max_ = maxValue;
    set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    set(value_, true);
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    updateVisuals();
}

bool Slider::set(float v, bool notify) {
    if (std::isnan(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (wholeNumbers_) v = std::round(v);
    // Rounding can leave the range, hence the second clamp: in 0 to 2.5, a value of 2.5 rounds to
    // 3 and comes back to 2.5.
    v = std::clamp(v, min_, max_);
    if (v == value_) {
        // The anchors may be stale even when the value is not: value 1 stays 1 when the range
        // grows from 0..1 to 0..2, but its position drops to 0.5.
        updateVisuals();
        return false;
    }
    value_ = v;
    updateVisuals();
    if (notify) onValueChanged.Invoke(v);
    return true;
}

void Slider::SetValue(float v) { set(v, true); }
void Slider::SetValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * detail::Clamp01(t)); }

// At 0.3 with RightToLeft the fill spans 0.7 to 1 and the handle sits at 0.7; anchors across the
// axis keep their values.
void Slider::updateVisuals() {
    const float t = normalizedValue();
    const bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    auto along = [axis](Vector2 v, float x) {
        (axis == 0 ? v.x : v.y) = x;
        return v;
    };
    if (RectTransform* f = fillRect.get()) {
        Vector2 amin = f->anchorMin(), amax = f->anchorMax();
        amin = along(amin, reverse ? 1 - t : 0);
        amax = along(amax, reverse ? 1 : t);
        f->SetAnchors(amin, amax);
    }
    if (RectTransform* h = handleRect.get()) {
        const float at = reverse ? 1 - t : t;
        h->SetAnchors(along(h->anchorMin(), at), along(h->anchorMax(), at));
    }
}

void Slider::fromPointer(const PointerEventData& data) {
    const RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get()) area = dynamic_cast<const RectTransform*>(h->parent());
    if (area == nullptr)
        if (RectTransform* f = fillRect.get()) area = dynamic_cast<const RectTransform*>(f->parent());
    if (area == nullptr && gameObject() != nullptr) area = gameObject()->rectTransform();
    if (area == nullptr) return;
    Vector2 local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(*area, data.position, data.pressEventCamera.get(), local)) return;
    const Rect r = area->rect();
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    const float length = axis == 0 ? r.width : r.height;
    if (length <= 0) return;
    // With r.x = -100, width 200 and local.x = 50 this gives 150 / 200 = 0.75, or 0.25 once
    // reversed.
    float t = detail::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / length);
    if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (isActiveAndEnabled() && IsInteractable()) fromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
    if (isActiveAndEnabled() && IsInteractable()) fromPointer(data);
}

}  // namespace platform
