/*
 * Pointer and selection events set three flags, and currentState() derives the state from them on
 * each call. Button and Toggle act on a click only while active, enabled and interactable.
 */
#include "platform/ui/Selectable.h"

#include "platform/CloneMap.h"
#include "platform/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GroupAlpha.h"
#include "platform/ui/UiMath.h"

namespace platform {

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = detail::RefOf(map(targetGraphic.get())); }

bool Selectable::IsInteractable() const {
    return interactable && gameObject() != nullptr && GroupAlpha::Resolve(*gameObject()).interactable;
}

// The first match wins: a selected control being pressed reads Pressed, and a non-interactable one
// reads Disabled with its flags kept.
Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (selected_) return State::Selected;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

// Only the press is gated, so a release still clears one begun before the control stopped being
// interactable.
void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pointerDown_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect() { selected_ = true; }
void Selectable::OnDeselect() { selected_ = false; }

// Flags left set here would show as a stale state after re-enabling.
void Selectable::OnDisable() { pointerInside_ = pointerDown_ = selected_ = false; }

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    graphic = detail::RefOf(map(graphic.get()));
}

// isOn_ changes before the callbacks, so a listener that sets the same value again returns at once
// instead of recursing.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace platform
