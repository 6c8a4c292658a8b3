#include "platform/widgets/Selectable.h"

#include "platform/widgets/Graphic.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"

namespace platform {

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = detail::RefOf(map(targetGraphic.get())); }

bool Selectable::IsInteractable() const {
    return interactable && gameObject() != nullptr && GroupAlpha::Resolve(*gameObject()).interactable;
}

Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (selected_) return State::Selected;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pointerDown_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect() { selected_ = true; }
void Selectable::OnDeselect() { selected_ = false; }

void Selectable::OnDisable() { pointerInside_ = pointerDown_ = selected_ = false; }

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    graphic = detail::RefOf(map(graphic.get()));
    ToggleGroup* g = map(group_.get());
    if (g != group_.get()) SetGroup(g);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.get()) std::erase(old->toggles_, this);
    group_ = detail::RefOf(group);
    if (group != nullptr && isActiveAndEnabled()) group->toggles_.push_back(this);
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.get()) g->toggles_.push_back(this);
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group_.get()) std::erase(g->toggles_, this);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    ToggleGroup* g = isActiveAndEnabled() ? group_.get() : nullptr;
    if (!on && g != nullptr && !g->allowSwitchOff && !g->switchingOff_) return;  // the group keeps one on
    isOn_ = on;
    if (on && g != nullptr) {
        const auto others = g->toggles_;
        g->switchingOff_ = true;
        for (Toggle* t : others)
            if (t != this && t->isOn_) t->SetIsOn(false);
        g->switchingOff_ = false;
    }
    onValueChanged.Invoke(on);
}

std::shared_ptr<Component> ToggleGroup::Clone() const {
    auto g = std::make_shared<ToggleGroup>();
    g->allowSwitchOff = allowSwitchOff;
    return g;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : toggles_)
        if (t->isOn()) on.push_back(t);
    return on;
}

void ToggleGroup::SetAllTogglesOff() {
    const auto all = toggles_;
    switchingOff_ = true;
    for (Toggle* t : all) t->SetIsOn(false);
    switchingOff_ = false;
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace platform
