// Widget state and events: sliders, toggles, dropdowns, input fields and images, driven through the
// input queue where the player would touch them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/widgets/Dropdown.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"

namespace platform {
namespace {

using testing::Box;
using testing::RectChild;
using testing::UiWorld;

// Where the pointer lands on a box placed at {0, 0} on the canvas. Tests add a box's own offset to
// it to reach that box, with y growing upwards.
constexpr Vector2 kCenter{500, 400};

// Makes a Ref from the raw pointer that AddComponent returns. The aliasing constructor shares the
// count of the component's existing owner while pointing at T, so no second owner is created, and
// naming a base as T (a Text* as TextGraphic) also works. The component must already be held by a
// shared_ptr: otherwise the lock yields null and the result points at p without owning it.
template <class T>
Ref<T> RefTo(T* p) {
    return Ref<T>(std::shared_ptr<T>(p->weak_from_this().lock(), p));
}

TEST(Widgets, SliderValueFromCodeAndFromThePointer) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Box(*canvas, "Slider", {0, 0}, {200, 20});
    go->AddComponent<Image>();
    auto fill = RectChild(*go, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* slider = go->AddComponent<Slider>();
    slider->fillRect = RefTo(fill->rectTransform());
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    // Moving the range pulls the value up to 10, and that counts as a change. The listener has to
    // be attached before this line to see the first entry of {10, 20}.
    slider->SetRange(10, 20);
    EXPECT_EQ(slider->value(), 10) << "clamped into the range";
    slider->SetValue(25);
    EXPECT_EQ(slider->value(), 20);
    slider->SetValue(20);
    EXPECT_EQ(changes, (std::vector<float>{10, 20})) << "no event without a change";
    slider->SetWholeNumbers(true);
    slider->SetValue(12.6f);
    EXPECT_EQ(slider->value(), 13);
    // (13 - 10) / (20 - 10) = 0.3, so the fill follows the rounded value, not the 12.6 passed in.
    // No frame has run yet: the setters move the fill at once.
    EXPECT_NEAR(fill->rectTransform()->anchorMax().x, 0.3f, 1e-5f) << "the fill ends at the value";
    // A minimum above the maximum is refused and the old range stays, as the presses below still
    // map onto 10..20.
    EXPECT_THROW(slider->SetRange(5, 1), std::invalid_argument);
    ui.Frames();

    // Pressing at three quarters (the slider spans x 400..600) and dragging to the left end.
    Input::PushMouseDown(kCenter + Vector2{50, 0});
    ui.Frames();
    EXPECT_EQ(slider->value(), 18);  // 17.5 rounded
    // x 200 is far outside the slider. A drag that began on it keeps control after the pointer
    // leaves, and the position is clamped to the left end.
    Input::PushMouseMove(kCenter + Vector2{-300, 0});
    Input::PushMouseUp(kCenter + Vector2{-300, 0});
    ui.Frames();
    EXPECT_EQ(slider->value(), 10);
    slider->SetDirection(Slider::Direction::RightToLeft);
    slider->SetNormalizedValue(0.25f);
    EXPECT_NEAR(slider->value(), 13, 1e-5f);  // 12.5 rounded half away from zero
    // Right to left, the fill grows from the right edge, so its left anchor moves: 1 - 0.3 = 0.7,
    // again from the rounded 13.
    EXPECT_NEAR(fill->rectTransform()->anchorMin().x, 0.7f, 1e-5f);
}

TEST(Widgets, ToggleFlipsOnClickAndReportsTheNewValue) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Box(*canvas, "Toggle", {0, 0}, {50, 50});
    go->AddComponent<Image>();
    auto* toggle = go->AddComponent<Toggle>();
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    ui.Frames();
    // Press and release are queued together, so a whole click must be recognised within one frame.
    // The toggle starts on, which is why the first click reports false.
    for (int i = 0; i < 2; ++i) {
        Input::PushMouseDown(kCenter);
        Input::PushMouseUp(kCenter);
        ui.Frames();
    }
    // Changes the state but adds no third entry to the list checked next.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_FALSE(toggle->isOn());
}

TEST(Widgets, AToggleGroupKeepsOneToggleOn) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto* group = canvas->AddComponent<ToggleGroup>();
    std::vector<Toggle*> tabs;
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i) {
        auto go = Box(*canvas, "Tab" + std::to_string(i), {-200.0f + 200 * i, 0}, {100, 50});
        go->AddComponent<Image>();
        auto* t = go->AddComponent<Toggle>();
        // The state is set before the toggle joins the group and before anyone listens, so the
        // group starts with just tab 0 on and the event list starts empty.
        t->SetIsOnWithoutNotify(i == 0);
        t->SetGroup(group);
        // i is captured by value because each lambda outlives its loop pass; events is shared by
        // reference so that the order across tabs can be checked.
        t->onValueChanged.AddListener([&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
        tabs.push_back(t);
    }
    ui.Frames();
    auto tap = [&](int i) {
        Input::PushMouseDown(kCenter + Vector2{-200.0f + 200 * i, 0});
        Input::PushMouseUp(kCenter + Vector2{-200.0f + 200 * i, 0});
        ui.Frames();
    };
    tap(2);
    // The tab losing its place reports before the newly chosen one.
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));
    tap(2);
    EXPECT_TRUE(tabs[2]->isOn()) << "the last one on stays on";
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{tabs[2]}));
    // With this set, the same tap that was refused above may leave the group with none on.
    group->allowSwitchOff = true;
    tap(2);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST(Widgets, DropdownOpensAListAndAnItemChoosesItsOption) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Box(*canvas, "Dropdown", {0, 0}, {200, 40});
    go->AddComponent<Image>();
    auto caption = Box(*go, "Caption", {0, 0}, {200, 40});
    auto* captionText = caption->AddComponent<Text>();
    // The caption covers the whole dropdown. Left as a raycast target, it would be hit in place of
    // the dropdown's own image.
    captionText->raycastTarget = false;
    auto* dropdown = go->AddComponent<Dropdown>();
    dropdown->captionText = RefTo<TextGraphic>(captionText);
    dropdown->AddOptions({"Tabby", "Calico", "Siamese"});
    dropdown->options[1].image = std::make_shared<Sprite>("calico", Rect{0, 0, 8, 8});
    std::vector<int> changes;
    dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
    // Adding the options already fills in the caption, before any frame has run.
    EXPECT_EQ(captionText->text, "Tabby");
    ui.Frames();

    Input::PushMouseDown(kCenter);
    Input::PushMouseUp(kCenter);
    ui.Frames();
    ASSERT_TRUE(dropdown->isExpanded());
    GameObject* list = dropdown->list();
    ASSERT_EQ(list->transform().childCount(), 3);
    EXPECT_EQ(list->transform().GetChild(1)->gameObject()->name(), "Item 1: Calico");
    EXPECT_NE(list->transform().GetChild(1)->Find("Item Image")->gameObject()->GetComponent<Image>()->sprite, nullptr);

    // The list hangs below the dropdown (y 380 and down), 60 per item: the third item's centre.
    Input::PushMouseDown(kCenter + Vector2{0, -20 - 150});
    // The list's top is at y 380, and the third item's centre is 2.5 items of 60 further down: 380
    // - 150 = 230, the same as 400 - 20 - 150.
    Input::PushMouseUp(kCenter + Vector2{0, -20 - 150});
    ui.Frames();
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(captionText->text, "Siamese");
    // Opening the list reports nothing; only the choice does.
    EXPECT_EQ(changes, (std::vector<int>{2}));
    dropdown->SetValue(9);
    EXPECT_EQ(dropdown->value(), 2) << "clamped to the options";
}

// One row of the table below: typed is pushed as a single text event, and kept is what the field
// should hold afterwards.
struct FieldCase {
    InputField::ContentType type;
    std::string typed;
    std::string kept;
};

TEST(Widgets, InputFieldKeepsWhatItsContentTypeAndLimitAllow) {
    using T = InputField::ContentType;
    // A minus counts only at the front and a decimal point only once, while digits after a
    // rejected character are still taken: one bad character does not discard the rest of the text.
    const FieldCase cases[] = {
        {T::Standard, "Mochi 猫!", "Mochi 猫!"},
        {T::IntegerNumber, "-12-3a4", "-1234"},
        {T::DecimalNumber, "3.1.4x", "3.14"},
        {T::Alphanumeric, "a_b-c9 ", "abc9"},
        {T::Pin, "12ab34", "1234"},
        {T::EmailAddress, "cat@park.io ", "cat@park.io"},
    };
    for (const FieldCase& c : cases) {
        // A fresh world for each case, so neither focus nor text carries over.
        UiWorld ui;
        auto canvas = ui.Canvas();
        auto go = Box(*canvas, "Field", {0, 0}, {300, 50});
        go->AddComponent<Image>();
        auto* field = go->AddComponent<InputField>();
        field->contentType = c.type;
        ui.Frames();
        Input::PushMouseDown(kCenter);
        Input::PushMouseUp(kCenter);
        Input::PushText(c.typed);
        ui.Frames();
        EXPECT_EQ(field->text(), c.kept) << c.typed;
    }

    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Box(*canvas, "Field", {0, 0}, {300, 50});
    go->AddComponent<Image>();
    auto label = Box(*go, "Label", {0, 0}, {300, 50});
    auto* text = label->AddComponent<Text>();
    text->raycastTarget = false;
    auto* field = go->AddComponent<InputField>();
    field->textComponent = RefTo<TextGraphic>(text);
    field->contentType = T::Password;
    // The limit counts characters, not bytes: 猫 takes three bytes in UTF-8 but uses up one of the
    // four.
    field->SetCharacterLimit(4);
    std::vector<std::string> changed, ended;
    field->onValueChanged.AddListener([&](const std::string& s) { changed.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    ui.Frames();

    Input::PushText("ab");  // not focused yet: ignored
    Input::PushMouseDown(kCenter);
    Input::PushMouseUp(kCenter);
    Input::PushText("猫ab");
    // Three characters are in already, so only the c fits. Backspace then removes it again.
    Input::PushText("cd");
    Input::PushKey(InputKey::Backspace);
    ui.Frames();
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "猫ab") << "four characters at most, then one removed";
    // One star for each character, although the text is five bytes long.
    EXPECT_EQ(text->text, "***");
    Input::PushKey(InputKey::Submit);
    ui.Frames();
    EXPECT_FALSE(field->isFocused());
    // One event for each input that changed the text, not for each character. The text pushed
    // before the field had focus left no trace.
    EXPECT_EQ(changed, (std::vector<std::string>{"猫ab", "猫abc", "猫ab"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"猫ab"}));

    // Pressing elsewhere ends the edit too.
    Input::PushMouseDown(kCenter);
    Input::PushMouseUp(kCenter);
    Input::PushMouseDown({10, 10});
    ui.Frames();
    // The end is reported even though nothing was typed this time.
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_THROW(field->SetCharacterLimit(-1), std::invalid_argument);
}

TEST(Widgets, ImageNativeSizeAndFill) {
    UiWorld ui;
    auto parent = GameObject::CreateUI("Parent");
    parent->rectTransform()->SetSizeDelta({300, 300});
    // Stretched across the parent's width with no extra size: 300 wide, and 10 high from the size
    // delta alone.
    auto go = RectChild(*parent, "Icon", {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 0}, {0, 10});
    auto* image = go->AddComponent<Image>();
    image->SetNativeSize();
    EXPECT_EQ(go->rectTransform()->size(), (Vector2{300, 10})) << "nothing without a sprite";
    image->sprite = std::make_shared<Sprite>("coin", Rect{10, 20, 64, 48}, Vector2{0.5f, 0});
    image->SetNativeSize();
    // The size delta has to make up for the stretch: 64 - 300 = -236 across, and plainly 48 in
    // height.
    EXPECT_EQ(go->rectTransform()->size(), (Vector2{64, 48})) << "the anchors stay stretched";
    EXPECT_EQ(go->rectTransform()->anchorMax(), (Vector2{1, 0}));
    image->SetFillAmount(1.5f);
    EXPECT_EQ(image->fillAmount(), 1);
    image->SetFillAmount(-2);
    EXPECT_EQ(image->fillAmount(), 0);
}

// A button's graphic follows its state through the pointer, a group above and code: tinted with
// a fade, or showing the state's sprite, and left as it was once the button is disabled.
TEST(Widgets, SelectablesShowTheirStateByTintOrBySprite) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Box(*canvas, "Button", {0, 0}, {200, 80});
    auto* image = go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();  // no targetGraphic: the image beside it
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->disabledColor = {0.4f, 0.4f, 0.4f, 0.5f};
    button->fadeDuration = 0.1f;
    ui.Frames();
    EXPECT_EQ(image->tint(), (Color{1, 1, 1, 1})) << "normal";
    Input::PushMouseMove(kCenter);
    // Ten frames outlast the fade of 0.1 seconds, which takes six after the one it starts in, so
    // the final colour can be compared exactly.
    ui.Frames(10);
    EXPECT_EQ(image->tint(), button->highlightedColor) << "under the pointer";
    Input::PushMouseDown(kCenter);
    ui.Frames(4);  // the fade starts in the first of them: half of it, 0.05 of 0.1 seconds
    // Halfway is 0.73. One frame moves red by about 0.46 / 6 = 0.077, so the tolerance is too
    // tight for a fade that is a whole frame early or late.
    EXPECT_NEAR(image->tint().r, (0.96f + 0.5f) / 2, 0.04f) << "fading towards pressed";
    ui.Frames(5);
    EXPECT_EQ(image->tint(), button->pressedColor);
    Input::PushMouseUp(kCenter);
    // The release comes first, while still over the button. Moving away afterwards removes the
    // highlight and lets the selected colour show.
    Input::PushMouseMove(kCenter + Vector2{300, 0});
    ui.Frames(10);
    EXPECT_EQ(image->tint(), button->selectedColor) << "the press selected it";
    Input::PushMouseDown(kCenter + Vector2{300, 0});
    Input::PushMouseUp(kCenter + Vector2{300, 0});
    ui.Frames(10);
    EXPECT_EQ(image->tint(), button->normalColor) << "a press elsewhere took the selection";
    auto* group = canvas->AddComponent<GroupAlpha>();
    group->interactable = false;
    ui.Frames(10);
    EXPECT_EQ(image->tint(), button->disabledColor) << "a group above switched interaction off";
    // The group is switched back on as the button's own flag goes off, so the disabled state now
    // comes from the button alone.
    group->interactable = true;
    button->interactable = false;
    button->colorMultiplier = 2;
    ui.Frames(10);
    // 0.4 * 2 = 0.8 for the colours and 0.5 * 2 = 1 for alpha, which is multiplied as well.
    EXPECT_EQ(image->tint(), (Color{0.8f, 0.8f, 0.8f, 1})) << "disabled, times the multiplier, at most 1";
    button->colorMultiplier = 1;
    button->interactable = true;

    auto pressed = std::make_shared<Sprite>("pressed", Rect{0, 0, 8, 8});
    auto disabled = std::make_shared<Sprite>("disabled", Rect{0, 0, 8, 8});
    button->transition = Selectable::Transition::SpriteSwap;
    button->pressedSprite = pressed;
    button->disabledSprite = disabled;
    ui.Frames();
    EXPECT_EQ(image->tint(), (Color{1, 1, 1, 1})) << "the tint goes with the transition";
    EXPECT_EQ(image->overrideSprite, nullptr) << "normal: the image's own sprite";
    Input::PushMouseDown(kCenter);
    ui.Frames();
    EXPECT_EQ(image->overrideSprite, pressed);
    Input::PushMouseUp(kCenter);
    ui.Frames();
    // The pointer still rests on the button, but no sprite was given for that state, so the image
    // falls back to its own.
    EXPECT_EQ(image->overrideSprite, nullptr);
    button->interactable = false;
    ui.Frames();
    EXPECT_EQ(image->activeSprite(), disabled);
    button->SetEnabled(false);
    // Checked without running a frame: disabling the component takes the sprite off at once.
    EXPECT_EQ(image->overrideSprite, nullptr) << "a disabled button leaves its image as it was";
}

}  // namespace
}  // namespace platform
