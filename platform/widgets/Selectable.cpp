/*
 * Pointer and selection callbacks only set flags here; currentState derives one state from them,
 * and on each tick TickSelectables lets the enabled selectables bring their graphics to that
 * state. Ui().selectables is the shared list: OnEnable adds to it and OnDisable removes, so a
 * subclass overriding either must call the base version. Button turns a click into onClick, Toggle
 * into a value change. A ToggleGroup holds raw pointers to its enabled toggles, kept in step by
 * Toggle's enable, disable and SetGroup, and its switchingOff_ flag lets the group turn off
 * toggles that may otherwise not go off.
 */
#include "platform/widgets/Selectable.h"

#include <algorithm>

#include "platform/widgets/Graphic.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/UiMath.h"
#include "platform/widgets/UiState.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"

namespace platform {

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = detail::RefOf(map(targetGraphic.get())); }

bool Selectable::IsInteractable() const {
    return interactable && gameObject() != nullptr && GroupAlpha::Resolve(*gameObject()).interactable;
}

// The order of the tests is the priority: a pressed widget that is also selected and hovered shows
// Pressed, and losing interactability hides the other three without clearing their flags.
Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (selected_) return State::Selected;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

// A press is taken only while interactable, but the release below clears it regardless, so a
// widget made non-interactable mid-press does not stay pressed.
void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pointerDown_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect() { selected_ = true; }
void Selectable::OnDeselect() { selected_ = false; }

void Selectable::OnEnable() {
    // Makes the next UpdateStateVisual apply the state with a zero fade, whatever was shown
    // before.
    shown_ = false;
    detail::Ui().selectables.push_back(this);
}

void Selectable::OnDisable() {
    pointerInside_ = pointerDown_ = selected_ = false;
    std::erase(detail::Ui().selectables, this);
    // A disabled selectable leaves its graphic as it is without one: untinted, its own sprite.
    if (shown_) {
        Graphic* g = stateGraphic();
        if (g != nullptr && shownTransition_ == Transition::ColorTint) g->CrossFadeColor({1, 1, 1, 1}, 0);
        if (auto* image = dynamic_cast<Image*>(g); image != nullptr && shownTransition_ == Transition::SpriteSwap)
            image->overrideSprite = nullptr;
    }
    shown_ = false;
}

Graphic* Selectable::stateGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return gameObject() != nullptr ? gameObject()->GetComponent<Graphic>() : nullptr;
}

void Selectable::UpdateStateVisual() {
    Graphic* g = stateGraphic();
    if (g == nullptr) return;
    const State state = currentState();
    if (shown_ && shownTransition_ != transition) {
        // Undo what the previous transition showed.
        if (shownTransition_ == Transition::ColorTint) g->CrossFadeColor({1, 1, 1, 1}, 0);
        if (auto* image = dynamic_cast<Image*>(g); image != nullptr && shownTransition_ == Transition::SpriteSwap)
            image->overrideSprite = nullptr;
        shown_ = false;
    }
    if (transition == Transition::ColorTint) {
        // Indexed by the value of State, so the entries must keep the enum's order: Pressed is 2
        // and picks pressedColor.
        static constexpr Color Selectable::* kColors[] = {&Selectable::normalColor, &Selectable::highlightedColor,
                                                          &Selectable::pressedColor, &Selectable::selectedColor,
                                                          &Selectable::disabledColor};
        const Color c = this->*kColors[static_cast<int>(state)];
        const float m = colorMultiplier;
        // Each channel is capped at 1: with colorMultiplier 1.5, the default disabledColor gives
        // 0.78 * 1.5 = 1.17, cut to 1, and alpha 0.5 * 1.5 = 0.75.
        const Color tint{std::min(1.f, c.r * m), std::min(1.f, c.g * m), std::min(1.f, c.b * m), std::min(1.f, c.a * m)};
        if (!shown_ || !(tint == shownTint_)) g->CrossFadeColor(tint, shown_ ? fadeDuration : 0);
        shownTint_ = tint;
    } else if (transition == Transition::SpriteSwap) {
        if (auto* image = dynamic_cast<Image*>(g)) {
            static constexpr std::shared_ptr<Sprite> Selectable::* kSprites[] = {
                nullptr, &Selectable::highlightedSprite, &Selectable::pressedSprite, &Selectable::selectedSprite,
                &Selectable::disabledSprite};
            // Normal has a null member, which clears overrideSprite and brings back the image's
            // own sprite.
            const auto member = kSprites[static_cast<int>(state)];
            std::shared_ptr<Sprite> sprite = member != nullptr ? this->*member : nullptr;
            if (!shown_ || sprite.get() != shownSprite_) image->overrideSprite = sprite;
            shownSprite_ = sprite.get();
        }
    }
    shownTransition_ = transition;
    shown_ = true;
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

// A copied toggle still names the old group until this swaps it. SetGroup does the swap, since it
// also moves the toggle between the groups' lists.
void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    graphic = detail::RefOf(map(graphic.get()));
    ToggleGroup* g = map(group_.get());
    if (g != group_.get()) SetGroup(g);
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Erasing first also means that setting the same group twice leaves one entry, not two.
    if (ToggleGroup* old = group_.get()) std::erase(old->toggles_, this);
    group_ = detail::RefOf(group);
    if (group != nullptr && isActiveAndEnabled()) group->toggles_.push_back(this);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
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
        // A copy is walked because each SetIsOn(false) raises an event, and a handler may enable
        // or disable toggles and so change toggles_. With A on and B turned on, A reports false
        // before B reports true.
        const auto others = g->toggles_;
        g->switchingOff_ = true;
        for (Toggle* t : others)
            if (t != this && t->isOn_) t->SetIsOn(false);
        g->switchingOff_ = false;
    }
    onValueChanged.Invoke(on);
}

// The new group starts with an empty list; toggles add themselves through OnEnable or SetGroup.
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

namespace platform::detail {

void TickSelectables(World&) {
    for (Selectable* s : Ui().selectables) s->UpdateStateVisual();
}

bool SelectablesDue(World&) {
    const UiState* ui = UiIfAny();
    return ui != nullptr && !ui->selectables.empty();
}

}  // namespace platform::detail
