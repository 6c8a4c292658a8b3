#pragma once
// Selectables: widgets the player interacts with. A selectable tracks whether the pointer is over
// it, pressed on it and whether it is selected, and derives the state a renderer shows. It reacts
// only while interactable, here and in every group alpha above.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/widgets/Event.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Graphic;
class Sprite;

class Selectable : public Behaviour, public PressHandler, public HoverHandler, public SelectHandler {
public:
    enum class State : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
    // How the target graphic shows the state: not at all, tinted, or with the state's sprite.
    enum class Transition : int { None = 0, ColorTint = 1, SpriteSwap = 2 };

    Selectable() = default;
    // A copy starts with no pointer over it, none pressed on it and no selection, and shows its
    // state afresh.
    Selectable(const Selectable& other)
        : Behaviour(other), interactable(other.interactable), targetGraphic(other.targetGraphic),
          transition(other.transition), normalColor(other.normalColor), highlightedColor(other.highlightedColor),
          pressedColor(other.pressedColor), selectedColor(other.selectedColor), disabledColor(other.disabledColor),
          colorMultiplier(other.colorMultiplier), fadeDuration(other.fadeDuration),
          highlightedSprite(other.highlightedSprite), pressedSprite(other.pressedSprite),
          selectedSprite(other.selectedSprite), disabledSprite(other.disabledSprite) {}
    std::string_view typeName() const override { return "Selectable"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Selectable>(*this); }
    void RemapReferences(const CloneMap& map) override;

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // what shows the state; unset: the graphic on the same object

    Transition transition = Transition::ColorTint;
    // ColorTint: the tint of each state, times colorMultiplier, reached in fadeDuration seconds.
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    // SpriteSwap: the target image's sprite for each state (unset: its own sprite).
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;

    bool IsInteractable() const;
    State currentState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return selected_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

    // The graphic that shows the state: targetGraphic, else the graphic on the same object.
    Graphic* stateGraphic() const;
    // Brings the state graphic to what the current state shows: faded from the previous state,
    // at once the first time after the selectable was enabled. The widgets' frame stage calls it
    // for every enabled selectable, so changes from scripts and templates show too.
    void UpdateStateVisual();

protected:
    void OnEnable() override;
    void OnDisable() override;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;

private:
    // What was last shown, to start a fade only on a change.
    bool shown_ = false;
    Transition shownTransition_ = Transition::None;
    Color shownTint_;
    const Sprite* shownSprite_ = nullptr;
};

// A button raises onClick when a press and a release on it make a click.
class Button : public Selectable, public ClickHandler {
public:
    std::string_view typeName() const override { return "Button"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Button>(*this); }

    Event<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    // A click from code, with the same conditions as a pointer click.
    void Press();
};

class ToggleGroup;

// A toggle flips isOn on a click and raises onValueChanged(isOn) when the value changes. In a
// toggle group, turning one on turns the others off, and unless the group allows it the last one
// on cannot be turned off.
class Toggle : public Selectable, public ClickHandler {
public:
    std::string_view typeName() const override { return "Toggle"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Toggle>(*this); }
    void RemapReferences(const CloneMap& map) override;

    Event<bool> onValueChanged;
    Ref<Graphic> graphic;  // the check mark a renderer shows while isOn

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Behaviour {
public:
    std::string_view typeName() const override { return "ToggleGroup"; }
    std::shared_ptr<Component> Clone() const override;

    bool allowSwitchOff = false;

    // The enabled toggles of the group that are on.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    // Turns every toggle off (with their events), whatever allowSwitchOff says.
    void SetAllTogglesOff();

private:
    friend class Toggle;
    std::vector<Toggle*> toggles_;  // the enabled toggles naming this group
    bool switchingOff_ = false;
};

}  // namespace platform
