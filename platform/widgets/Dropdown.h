#pragma once
// A dropdown: a list of options (text and image), the chosen one's index `value`, and
// onValueChanged(value) when it changes. A click opens the list; a click on an item chooses it and
// closes the list, a click on the dropdown while open closes it. The open list is a real widget
// tree under the dropdown, "Dropdown List", drawn above its canvas (its own canvas, sortingOrder
// 30000), one child "Item <i>: <text>" per option with a label and an image; it is made from
// `itemTemplate` when one is set (its first text label and the child "Item Image" take the
// option), else from plain parts. The caption label and image show the chosen option.
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/widgets/Selectable.h"

namespace platform {

class Image;
class RectTransform;
class TextGraphic;

class Dropdown : public Selectable, public ClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    std::string_view typeName() const override { return "Dropdown"; }
    std::shared_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

    std::vector<OptionData> options;
    Event<int> onValueChanged;
    Ref<TextGraphic> captionText;
    Ref<Image> captionImage;
    Ref<RectTransform> itemTemplate;
    float itemHeight = 60;

    int value() const { return value_; }
    // Clamped to the options (0 with none); onValueChanged and the caption when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // Shows the chosen option in the caption.
    void RefreshShownValue();

    bool isExpanded() const { return static_cast<bool>(list_); }
    GameObject* list() const { return list_.get(); }
    void Show();
    void Hide();

    void OnPointerClick(PointerEventData& data) override;
    // An item of the open list was clicked.
    void ChooseItem(int index);

protected:
    void OnDisable() override;

private:
    int value_ = 0;
    Ref<GameObject> list_;
};

}  // namespace platform
