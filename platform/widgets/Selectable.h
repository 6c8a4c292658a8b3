#pragma once
// Selectables: widgets the player interacts with. A selectable tracks whether the pointer is over
// it, pressed on it and whether it is selected, and derives the state a renderer shows. It reacts
// only while interactable, here and in every group alpha above.
#include <vector>

#include "platform/core/Object.h"
#include "platform/widgets/Event.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"

namespace platform {

class Graphic;

class Selectable : public Behaviour, public PressHandler, public HoverHandler, public SelectHandler {
public:
    enum class State : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Selectable() = default;
    // A copy starts with no pointer over it, none pressed on it and no selection.
    Selectable(const Selectable& other) : Behaviour(other), interactable(other.interactable), targetGraphic(other.targetGraphic) {}
    std::string_view typeName() const override { return "Selectable"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Selectable>(*this); }
    void RemapReferences(const CloneMap& map) override;

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // what a renderer tints by state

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

protected:
    void OnDisable() override;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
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
