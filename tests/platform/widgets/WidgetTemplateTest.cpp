// Widgets authored in templates: every kind's fields arrive (sprites from images and atlases,
// references by path), copies of a tree keep them with references remapped, and a field of the
// wrong type is one error naming it, with nothing created.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Dropdown.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/world/Template.h"

namespace platform {
namespace {

using nlohmann::json;
using testing::LogCapture;
using testing::PngHeader;
using testing::TempDir;

// Builds widget trees from JSON and compares the resulting components with the authored values.
// One template holds a window with many kinds of widget, the other the camera, canvas and event
// system it is placed under. The fixture writes an image and an atlas to a temporary folder and
// then starts a world on that folder, so templates can name them as assets. One test instantiates
// both templates, copies the live window and puts original and copy through the same checks. The
// other two feed in bad fields and tell those that only warn from those that stop the whole
// template.
const char* kWindow = R"({
  "name": "Window", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [{"type": "GroupAlpha", "fields": {"alpha": 0.5, "interactable": false, "ignoreParentGroups": true}},
                 {"type": "ToggleGroup", "fields": {"allowSwitchOff": true}}],
  "children": [
    {"name": "Icon", "transform": {"sizeDelta": [10, 10]},
     "components": [{"type": "Image", "fields": {"sprite": {"asset": "Assets/UI/coin.png"}, "nativeSize": true,
                     "type": "Filled", "fillMethod": 0, "fillAmount": 0.25, "color": [1, 0, 0]}}]},
    {"name": "Badge", "transform": {"rect": true},
     "components": [{"type": "Image", "fields": {"sprite": {"asset": "Assets/Atlas/UI.spriteatlas", "sprite": "paw"},
                     "raycastTarget": false}}]},
    {"name": "Photo", "transform": {"rect": true},
     "components": [{"type": "RawImage", "fields": {"texture": {"asset": "Assets/UI/coin.png"}, "uvRect": [0, 0, 0.5, 1],
                     "nativeSize": true}}]},
    {"name": "Ok", "transform": {"anchoredPosition": [0, -200], "sizeDelta": [100, 40]},
     "components": [{"type": "Image"},
                    {"type": "Button", "fields": {"interactable": false, "targetGraphic": {"ref": "Window/Ok"},
                     "transition": "SpriteSwap", "disabledColor": [0.3, 0.3, 0.3, 0.6], "fadeDuration": 0.25,
                     "disabledSprite": {"asset": "Assets/Atlas/UI.spriteatlas", "sprite": "paw"}}}],
     "children": [{"name": "Label", "transform": {"rect": true},
                   "components": [{"type": "Text", "fields": {"text": "OK", "fontSize": 24, "alignment": "MiddleCenter",
                     "horizontalOverflow": "Overflow", "verticalOverflow": "Ellipsis", "resizeTextForBestFit": true,
                     "resizeTextMinSize": 12, "resizeTextMaxSize": 30}}]}]},
    {"name": "Sound", "transform": {"rect": true}, "components": [{"type": "Toggle", "fields": {"isOn": false, "group": {"ref": "Window"}}}]},
    {"name": "Volume", "transform": {"rect": true},
     "components": [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 7.4,
                     "direction": "BottomToTop", "fillRect": {"ref": "Window/Volume/Fill"}}}],
     "children": [{"name": "Fill", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}]},
    {"name": "Breed", "transform": {"rect": true},
     "components": [{"type": "Dropdown", "fields": {"options": ["Tabby", {"text": "Calico",
                     "image": {"asset": "Assets/Atlas/UI.spriteatlas", "sprite": "paw"}}], "value": 1, "itemHeight": 44}}]},
    {"name": "Name", "transform": {"rect": true},
     "components": [{"type": "RichInputField", "fields": {"text": "Mochi", "characterLimit": 12, "contentType": "Name",
                     "textComponent": {"ref": "Window/Name/Shown"}}}],
     "children": [{"name": "Shown", "transform": {"rect": true}, "components": [{"type": "RichTextLabel", "fields": {"fontSize": 30}}]}]},
    {"name": "List", "transform": {"sizeDelta": [300, 300]},
     "components": [{"type": "RectMask", "fields": {"padding": [1, 2, 3, 4]}},
                    {"type": "ScrollView", "fields": {"content": {"ref": "Window/List/Content"}, "horizontal": false,
                     "movementType": "Clamped", "decelerationRate": 0.5}}],
     "children": [{"name": "Content", "transform": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 1000]},
                   "components": [{"type": "VerticalLayoutGroup", "fields": {"padding": [1, 2, 3, 4], "spacing": 5,
                                   "childAlignment": "UpperCenter", "controlChildWidth": true}}]}]},
    {"name": "Grid", "transform": {"rect": true},
     "components": [{"type": "GridLayoutGroup", "fields": {"cellSize": [50, 60], "constraint": "FixedColumnCount",
                     "constraintCount": 3, "startCorner": "LowerRight"}},
                    {"type": "LayoutElement", "fields": {"preferredHeight": 70, "ignoreLayout": true}}]}
  ]})";

// A reference is a path that begins with the template's own root name, here UIRoot, and
// "component" says which component of that object is meant. The reference resolution is half the
// fixture's screen, which gives a canvas scale of 2.
const char* kRoot = R"({
  "name": "UIRoot", "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 9.6, "depth": 2}}],
  "children": [
    {"name": "Top", "transform": {"rect": true},
     "components": [{"type": "Canvas", "fields": {"renderMode": "ScreenSpaceCamera", "worldCamera": {"ref": "UIRoot", "component": "Camera"},
                     "sortingOrder": 3, "renderLayer": 1, "scaleMode": "ScaleWithScreenSize", "referenceResolution": [540, 960],
                     "matchWidthOrHeight": 1}}]},
    {"name": "Events", "components": [{"type": "EventSystem", "fields": {"pixelDragThreshold": 20, "longPressDuration": 0.8}}]}
  ]})";

// GoogleTest makes a new fixture for each test, so every test starts with its own folder and
// world.
class WidgetTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        // The size given here comes back in the checks: 64 by 32 is the icon's sprite rect and its
        // native size.
        content.write("resources/Assets/UI/coin.png", PngHeader(64, 32));
        // The texture named by the atlas is not written to the folder. The tests look only at the
        // sprite's rect and pivot, which come from this JSON.
        content.write("resources/Assets/Atlas/UI.spriteatlas",
                      R"({"tag": "UI", "texture": "Assets/Atlas/UI.png", "sprites": [{"name": "paw", "rect": [4, 8, 16, 12], "pivot": [0.5, 0]}]})");
        world = std::make_unique<World>(testing::Simulated(testing::kFrame, content.path()));
        Device::SetScreenSize({1080, 1920});
    }
    // Declared before the world because members are destroyed in reverse order: the world goes
    // first, then the folder it was started on.
    TempDir content;
    std::unique_ptr<World> world;
};

// Finds the component T on the object at a path below root. The path must lead to an object that
// has a T. GoogleTest's ASSERT macros work only in functions that return void, so this one, which
// returns a reference, reports with EXPECT and names the path.
template <class T>
T& Part(GameObject& root, const char* path) {
    Transform* t = root.transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    T* c = t->gameObject()->GetComponent<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
}

// Runs on the window and on its copy, so it looks things up from w alone. Paths here start below w
// ("Ok/Label"), while references in the template start with the root's name ("Window/Ok"). A
// failed ASSERT ends this function but not the test that called it.
void ExpectWindow(GameObject& w) {
    auto& group = *w.GetComponent<GroupAlpha>();
    EXPECT_EQ(group.alpha, 0.5f);
    EXPECT_FALSE(group.interactable);
    EXPECT_TRUE(group.ignoreParentGroups);

    auto& icon = Part<Image>(w, "Icon");
    ASSERT_NE(icon.sprite, nullptr);
    EXPECT_EQ(icon.sprite->rect(), (Rect{0, 0, 64, 32}));
    // The native size replaces the authored sizeDelta of 10 by 10.
    EXPECT_EQ(icon.rectTransform()->size(), (Vector2{64, 32})) << "nativeSize";
    EXPECT_EQ(icon.type, Image::Type::Filled);
    // The template gives this enum as the number 0, whereas the image type above is given by name;
    // both forms have to arrive.
    EXPECT_EQ(icon.fillMethod, Image::FillMethod::Horizontal);
    EXPECT_EQ(icon.fillAmount(), 0.25f);
    // The template lists three numbers for the colour, so alpha has to be filled in as 1.
    EXPECT_EQ(icon.color, (Color{1, 0, 0, 1}));
    auto& badge = Part<Image>(w, "Badge");
    ASSERT_NE(badge.sprite, nullptr);
    EXPECT_EQ(badge.sprite->rect(), (Rect{4, 8, 16, 12}));
    EXPECT_EQ(badge.sprite->pivot(), (Vector2{0.5f, 0}));
    EXPECT_FALSE(badge.raycastTarget);
    auto& photo = Part<RawImage>(w, "Photo");
    EXPECT_EQ(photo.uvRect, (Rect{0, 0, 0.5f, 1}));
    // The native size of a raw image counts only the part shown by uvRect: half of 64 is 32, and
    // the full height is 32.
    EXPECT_EQ(photo.rectTransform()->size(), (Vector2{32, 32}));

    auto& ok = Part<Button>(w, "Ok");
    EXPECT_FALSE(ok.interactable);
    // Compared with the Image found under w, so a copy whose button still pointed at the first
    // window's image would fail here.
    EXPECT_EQ(ok.targetGraphic.get(), &Part<Image>(w, "Ok"));
    EXPECT_EQ(ok.transition, Selectable::Transition::SpriteSwap);
    EXPECT_EQ(ok.disabledColor, (Color{0.3f, 0.3f, 0.3f, 0.6f}));
    EXPECT_EQ(ok.fadeDuration, 0.25f);
    ASSERT_NE(ok.disabledSprite, nullptr);
    EXPECT_EQ(ok.disabledSprite->rect(), (Rect{4, 8, 16, 12}));
    EXPECT_EQ(ok.gameObject()->rectTransform()->anchoredPosition(), (Vector2{0, -200}));
    auto& label = Part<Text>(w, "Ok/Label");
    EXPECT_EQ(label.text, "OK");
    EXPECT_EQ(label.fontSize, 24);
    EXPECT_EQ(label.horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_EQ(label.verticalOverflow, VerticalWrapMode::Ellipsis);
    EXPECT_TRUE(label.resizeTextForBestFit);
    EXPECT_EQ(label.resizeTextMinSize, 12);
    EXPECT_EQ(label.resizeTextMaxSize, 30);
    EXPECT_EQ(label.alignment, Alignment::MiddleCenter);
    EXPECT_FALSE(Part<Toggle>(w, "Sound").isOn());
    EXPECT_EQ(Part<Toggle>(w, "Sound").group(), w.GetComponent<ToggleGroup>()) << "a copy's toggle joins the copy's group";
    EXPECT_TRUE(w.GetComponent<ToggleGroup>()->allowSwitchOff);

    auto& volume = Part<Slider>(w, "Volume");
    EXPECT_EQ(volume.maxValue(), 10);
    // 7.4 is rounded because the slider takes whole numbers only.
    EXPECT_EQ(volume.value(), 7);
    EXPECT_EQ(volume.direction(), Slider::Direction::BottomToTop);
    // The fill's upper anchor carries the value: 7 of 0 to 10 is 0.7. It is checked on y because
    // the slider runs from bottom to top.
    EXPECT_NEAR(volume.fillRect->anchorMax().y, 0.7f, 1e-5f);

    auto& breed = Part<Dropdown>(w, "Breed");
    // One option is written as a plain string and one as an object with text and image; both forms
    // count. The size is asserted first because the next lines index the second option.
    ASSERT_EQ(breed.options.size(), 2u);
    EXPECT_EQ(breed.options[1].text, "Calico");
    EXPECT_NE(breed.options[1].image, nullptr);
    EXPECT_EQ(breed.value(), 1);
    EXPECT_EQ(breed.itemHeight, 44);

    auto& name = Part<RichInputField>(w, "Name");
    EXPECT_EQ(name.text(), "Mochi");
    EXPECT_EQ(name.characterLimit(), 12);
    EXPECT_EQ(name.contentType, InputField::ContentType::Name);
    // The reference names only the object, without a component, and the field still gets the
    // RichTextLabel on it.
    EXPECT_EQ(name.textComponent.get(), &Part<RichTextLabel>(w, "Name/Shown"));
    EXPECT_EQ(Part<RichTextLabel>(w, "Name/Shown").fontSize, 30);

    auto& list = Part<ScrollView>(w, "List");
    // The content must be the transform of this window's own child, which Find returns for the
    // same place in the tree.
    EXPECT_EQ(list.content.get(), w.transform().Find("List/Content"));
    EXPECT_FALSE(list.horizontal);
    EXPECT_EQ(list.movementType, ScrollView::MovementType::Clamped);
    EXPECT_EQ(list.decelerationRate, 0.5f);
    EXPECT_EQ(Part<RectMask>(w, "List").padding, (Vector4{1, 2, 3, 4}));
    auto& column = Part<VerticalLayoutGroup>(w, "List/Content");
    // The array fills the padding in the same order as the Padding initializer, as it does for the
    // mask's Vector4 above.
    EXPECT_EQ(column.padding(), (Padding{1, 2, 3, 4}));
    EXPECT_EQ(column.spacing(), 5);
    EXPECT_EQ(column.childAlignment(), Alignment::UpperCenter);
    EXPECT_TRUE(column.controlChildWidth());
    auto& grid = Part<GridLayoutGroup>(w, "Grid");
    EXPECT_EQ(grid.cellSize(), (Vector2{50, 60}));
    EXPECT_EQ(grid.constraint(), GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(grid.constraintCount(), 3);
    EXPECT_EQ(grid.startCorner(), GridLayoutGroup::Corner::LowerRight);
    EXPECT_EQ(Part<LayoutElement>(w, "Grid").preferredHeight, 70);
    EXPECT_TRUE(Part<LayoutElement>(w, "Grid").ignoreLayout);
}

TEST_F(WidgetTemplate, EveryFieldArrivesAndACopyKeepsThemWithItsOwnReferences) {
    // Captures from before the first template is parsed, so the zero counts at the end cover
    // parsing, creation, the copy and both frames.
    LogCapture logs;
    auto rootAsset = TemplateAsset::FromJson(kRoot, "UIRoot");
    auto root = Instantiate(*rootAsset);
    auto& canvas = Part<Canvas>(*root, "Top");
    EXPECT_EQ(canvas.renderMode, CanvasRenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas.worldCamera.get(), root->GetComponent<Camera>());
    EXPECT_EQ(canvas.sortingOrder, 3);
    EXPECT_EQ(canvas.renderLayer, 1);
    EXPECT_EQ(canvas.referenceResolution, (Vector2{540, 960}));
    // The match value is 1, so height alone decides: 1920 / 960 = 2. No frame has run yet, so the
    // factor is already right when asked for straight after creation.
    EXPECT_NEAR(canvas.effectiveScaleFactor(), 2.0f, 1e-5f);
    EXPECT_EQ(root->GetComponent<Camera>()->orthographicSize, 9.6f);
    EXPECT_EQ(root->GetComponent<Camera>()->depth, 2);
    EXPECT_EQ(Part<EventSystem>(*root, "Events").pixelDragThreshold, 20);
    // The event system from the template must be the current one as soon as it is created.
    EXPECT_EQ(EventSystem::current(), &Part<EventSystem>(*root, "Events"));

    auto asset = TemplateAsset::FromJson(kWindow, "Window");
    auto window = Instantiate(*asset, root->transform().Find("Top"));
    // Sizes that depend on the canvas are checked after this frame, once the layout has run: 1080
    // / 2 by 1920 / 2 is the 540 by 960 expected below.
    world->RunFrame();
    ExpectWindow(*window);
    EXPECT_EQ(window->rectTransform()->size(), (Vector2{540, 960})) << "stretched over its canvas";

    // This copies the live window, not the asset, so the values have to survive being taken from
    // components instead of JSON.
    auto copy = Instantiate(*window, root->transform().Find("Top"));
    world->RunFrame();
    ExpectWindow(*copy);
    // Compares the two windows directly: the copy's list must scroll its own content, or dragging
    // one window would move the other.
    EXPECT_NE(Part<ScrollView>(*copy, "List").content.get(), Part<ScrollView>(*window, "List").content.get());
    EXPECT_EQ(logs.count(LogType::Warning), 0);
    EXPECT_EQ(logs.count(LogType::Error), 0);
}

// Both mistakes sit on one Image, so this also shows that the first does not hide the second. The
// object is still created, unlike with a value of the wrong type.
TEST_F(WidgetTemplate, AnUnknownFieldIsAWarningAndAMissingSpriteLeavesNone) {
    LogCapture logs;
    auto go = Instantiate(json::parse(R"({"name": "W", "transform": {"rect": true}, "components": [
        {"type": "Image", "fields": {"colour": [1, 1, 1], "sprite": {"asset": "Assets/Atlas/UI.spriteatlas", "sprite": "tail"}}}]})"));
    EXPECT_TRUE(logs.contains(LogType::Warning, "Image: unknown template field \"colour\""));
    EXPECT_TRUE(logs.contains(LogType::Warning, "no sprite \"tail\""));
    EXPECT_EQ(go->GetComponent<Image>()->sprite, nullptr);
}

// The component kind, a JSON object with its fields, and the field the error must name. For a bad
// entry in a list that name includes the index, as in "options[0]".
struct WrongField {
    const char* kind;
    const char* fields;
    const char* field;
};

TEST_F(WidgetTemplate, AFieldOfTheWrongTypeIsOneErrorNamingItAndCreatesNothing) {
    // Beside wrong JSON types the table holds unknown enum names, numbers out of range, a fraction
    // where a whole number belongs, and arrays of the wrong length. Where two fields contradict
    // each other, as a minimum of 5 with a maximum of 1, the error names the maximum.
    const WrongField cases[] = {
        {"Image", R"({"fillAmount": "full"})", "fillAmount"},
        {"Image", R"({"sprite": "Assets/UI/coin.png"})", "sprite"},
        {"Image", R"({"type": "Stretched"})", "type"},
        {"Button", R"({"interactable": 1})", "interactable"},
        {"Button", R"({"targetGraphic": "Window/Ok"})", "targetGraphic"},
        {"Button", R"({"transition": "Fade"})", "transition"},
        {"Button", R"({"fadeDuration": -1})", "fadeDuration"},
        {"Toggle", R"({"colorMultiplier": 0.5})", "colorMultiplier"},
        {"Text", R"({"fontSize": 1.5})", "fontSize"},
        {"Text", R"({"verticalOverflow": "Clip"})", "verticalOverflow"},
        {"Text", R"({"resizeTextMinSize": 0})", "resizeTextMinSize"},
        {"RichTextLabel", R"({"resizeTextMinSize": 20, "resizeTextMaxSize": 12})", "resizeTextMaxSize"},
        {"Slider", R"({"value": "high"})", "value"},
        {"Slider", R"({"minValue": 5, "maxValue": 1})", "maxValue"},
        {"Dropdown", R"({"options": "Tabby"})", "options"},
        {"Dropdown", R"({"options": [3]})", "options[0]"},
        {"InputField", R"({"contentType": 42})", "contentType"},
        {"InputField", R"({"characterLimit": -1})", "characterLimit"},
        {"ScrollView", R"({"content": 5})", "content"},
        {"ScrollView", R"({"movementType": "Bouncy"})", "movementType"},
        {"VerticalLayoutGroup", R"({"padding": [1, 2]})", "padding"},
        {"GridLayoutGroup", R"({"constraintCount": 0})", "constraintCount"},
        {"GroupAlpha", R"({"alpha": true})", "alpha"},
        {"Canvas", R"({"sortingOrder": "top"})", "sortingOrder"},
        {"Camera", R"({"rect": [0, 0, 1]})", "rect"},
    };
    for (const WrongField& c : cases) {
        // A new capture for each case keeps the count of entries at the end free of earlier cases.
        LogCapture logs;
        // Taken before the attempt, so the comparison below shows whether a refused template left
        // a root object behind.
        const size_t roots = world->roots().size();
        // The window and its Ok child are valid, so the fault lies one level down and the parent
        // must not stay behind either. "Window/Ok" does exist here, so the Button case with a bare
        // string is refused for its form, not for a missing target.
        json doc = json::parse(R"({"name": "Window", "children": [{"name": "Ok", "transform": {"rect": true},
                                 "components": [{"type": "Image"}]}]})");
        doc["children"][0]["components"].push_back({{"type", c.kind}, {"fields", json::parse(c.fields)}});
        try {
            Instantiate(doc);
            // Reached only when nothing was thrown; it marks the case as failed and lets the loop
            // go on with the rest.
            ADD_FAILURE() << c.kind << " " << c.fields << ": no error";
        } catch (const std::runtime_error& e) {
            // Puts together the start of the message, for example: Slider: template field
            // "maxValue". Only this part is searched for, so the wording that follows may change
            // freely.
            const std::string expected = std::string(c.kind) + ": template field \"" + c.field + "\"";
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(world->roots().size(), roots) << c.kind << " " << c.fields;
        // The exception carries the report, so a log entry as well would tell the caller the same
        // thing twice.
        EXPECT_EQ(logs.entries().size(), 0u) << c.kind << " " << c.fields << ": the error is the only report";
        // The world has to get through a frame after each refused template before the next case
        // begins.
        world->RunFrame();
    }
}

}  // namespace
}  // namespace platform
