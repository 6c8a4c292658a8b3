/*
 * Keeps the chosen index within the options, mirrors it in the caption, and builds a temporary
 * list of items to pick from. Show creates the list from scratch and Hide destroys it, so the list
 * reflects the options as they were when it opened. A clicked item reports its index to
 * ChooseItem, which closes the list and then goes through SetValue. Listeners are told of a change
 * through SetValue alone; the other setters update the caption silently.
 */
#include "platform/widgets/Dropdown.h"

#include <algorithm>

#include "platform/widgets/Canvas.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace platform {

namespace {

// An item of an open dropdown list; not a template kind.
class DropdownItem : public Selectable, public ClickHandler {
public:
    std::string_view typeName() const override { return "DropdownItem"; }
    Ref<Dropdown> owner;
    int index = 0;
    void OnPointerClick(PointerEventData&) override {
        // Choosing destroys the list that holds this item, so nothing may follow the call.
        if (Dropdown* d = owner.get(); d != nullptr && IsInteractable()) d->ChooseItem(index);
    }
};

// Depth first, the object itself before its children, so in a template with several labels the
// first in hierarchy order receives the option's text.
TextGraphic* firstLabel(GameObject& go) {
    if (auto* t = go.GetComponent<TextGraphic>()) return t;
    for (int i = 0; i < go.transform().childCount(); ++i)
        if (TextGraphic* t = firstLabel(*go.transform().GetChild(i)->gameObject())) return t;
    return nullptr;
}

}  // namespace

std::shared_ptr<Component> Dropdown::Clone() const {
    auto d = std::make_shared<Dropdown>(*this);
    // A shared reference would make the clone count as open, and hiding it would destroy the
    // original's list.
    d->list_ = nullptr;
    return d;
}

void Dropdown::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    captionText = detail::RefOf(map(captionText.get()));
    captionImage = detail::RefOf(map(captionImage.get()));
    itemTemplate = detail::RefOf(map(itemTemplate.get()));
}

void Dropdown::SetValueWithoutNotify(int v) {
    const int last = static_cast<int>(options.size()) - 1;
    // With no options last is -1; raising it to 0 keeps the clamp's bounds in order and yields 0.
    // With three options, 7 becomes 2.
    value_ = std::clamp(v, 0, std::max(0, last));
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    const int before = value_;
    SetValueWithoutNotify(v);
    // The comparison follows clamping, so asking for 9 when the last of three options is already
    // chosen notifies nobody.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    // Needed even though the value is unchanged: the first options added give index 0 a text to
    // show.
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // Options can be edited directly, leaving value_ out of range; the caption is then blanked
    // instead of reading past the end.
    const OptionData* o = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[static_cast<size_t>(value_)] : nullptr;
    if (TextGraphic* t = captionText.get()) t->text = o != nullptr ? o->text : std::string();
    if (Image* i = captionImage.get()) {
        i->sprite = o != nullptr ? o->image : nullptr;
        i->SetEnabled(i->sprite != nullptr);
    }
}

void Dropdown::Show() {
    if (isExpanded() || !isActiveAndEnabled() || !IsInteractable() || gameObject() == nullptr) return;
    RectTransform* self = gameObject()->rectTransform();
    if (self == nullptr) return;
    auto list = GameObject::CreateUI("Dropdown List");
    list->transform().SetParent(self, false);
    RectTransform* lr = list->rectTransform();
    lr->SetAnchors({0, 0}, {1, 0});
    // Anchored along the dropdown's bottom edge with the pivot at its own top, the list hangs
    // below at the same width. Five options of height 60 make it 300 high.
    lr->SetPivot({0.5f, 1});
    lr->SetSizeDelta({0, itemHeight * static_cast<float>(options.size())});
    lr->SetAnchoredPosition({0, 0});
    auto* canvas = list->AddComponent<Canvas>();
    // Without this the list would sort as part of the canvas above it and sortingOrder would have
    // no effect.
    canvas->overrideSorting = true;
    canvas->sortingOrder = 30000;
    list->AddComponent<Image>();  // the list's background catches what falls between items
    auto* column = list->AddComponent<VerticalLayoutGroup>();
    column->SetControlChildWidth(true);
    column->SetControlChildHeight(true);
    // Rows keep the preferred height set on their LayoutElement instead of being stretched.
    column->SetChildForceExpandHeight(false);
    for (size_t i = 0; i < options.size(); ++i) {
        const OptionData& o = options[i];
        std::shared_ptr<GameObject> item;
        if (RectTransform* t = itemTemplate.get(); t != nullptr && t->gameObject() != nullptr) {
            item = Instantiate(*t->gameObject(), lr);
            // The template itself may be inactive, so the copy is switched on explicitly.
            item->SetActive(true);
        } else {
            item = GameObject::CreateUI("Item");
            item->transform().SetParent(lr, false);
            item->AddComponent<Image>();
            auto label = GameObject::CreateUI("Item Label");
            label->transform().SetParent(&item->transform(), false);
            label->rectTransform()->SetAnchors({0, 0}, {1, 1});
            label->rectTransform()->SetSizeDelta({});
            label->AddComponent<Text>()->raycastTarget = false;
            auto image = GameObject::CreateUI("Item Image");
            image->transform().SetParent(&item->transform(), false);
            image->AddComponent<Image>()->raycastTarget = false;
        }
        item->setName("Item " + std::to_string(i) + ": " + o.text);
        if (TextGraphic* label = firstLabel(*item)) label->text = o.text;
        if (Transform* t = item->transform().Find("Item Image"))
            if (auto* img = t->gameObject()->GetComponent<Image>()) {
                img->sprite = o.image;
                img->SetEnabled(o.image != nullptr);
            }
        auto* le = item->AddComponent<LayoutElement>();
        le->preferredHeight = itemHeight;
        auto* handler = item->AddComponent<DropdownItem>();
        handler->owner = detail::RefOf(this);
        // The index is fixed when the list opens; if options shrink meanwhile, SetValue clamps it.
        handler->index = static_cast<int>(i);
        // A template with a Toggle shows the current choice; setting it silently keeps its
        // listeners from taking this for a user's action.
        if (auto* toggle = item->GetComponent<Toggle>()) toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
    }
    list_ = Ref<GameObject>(list);
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get()) World::Destroy(l);
    // Cleared at once so that isExpanded is false on return, whenever the destruction itself takes
    // effect.
    list_ = nullptr;
}

void Dropdown::ChooseItem(int index) {
    // Closing first means listeners of onValueChanged find the dropdown closed and may open it
    // again.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (isExpanded()) Hide();
    else Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // Disabling also closes the list, so it cannot reappear open when the dropdown is enabled
    // again.
    Hide();
}

}  // namespace platform
