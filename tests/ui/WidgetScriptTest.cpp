// Widgets as scripts reach them: a button's state visuals and a label's fitting set from Lua take
// effect as the same fields set from a template do.
#include "UiFixture.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Selectable.h"
#include "platform/widgets/Text.h"

namespace tavimoor::testing_ui {
namespace {

using namespace platform;

// Adds nothing to the fixture; its name becomes the suite part of the scratch folder's name.
class WidgetScriptTest : public UiFixture {};

TEST_F(WidgetScriptTest, ScriptsSetStateVisualsAndTextFitting) {
    auto canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    auto go = GameObject::CreateUI("Claim");
    // The script finds the button by the path "Canvas/Claim", which this parenting creates.
    go->transform().SetParent(&canvas->transform(), false);
    auto* image = go->AddComponent<Image>();
    go->AddComponent<Button>();
    auto* label = go->AddComponent<Text>();
    Frames();
    // An empty result means the chunk ran without an error. ASSERT stops the test otherwise, since
    // the checks below depend on every assignment having been made. The zero fadeDuration is set
    // before interactable is cleared, so the change to the disabled colour has no fade to wait
    // for.
    ASSERT_EQ(Run(R"(
        local go = Host.GameObject.Find("Canvas/Claim")
        local button = go:GetComponent("Button")
        button.disabledColor = Host.Color(0.25, 0.5, 0.5, 0.5)
        button.fadeDuration = 0
        button.interactable = false
        local label = go:GetComponent("Text")
        label.resizeTextForBestFit = true
        label.resizeTextMinSize = 8
        label.resizeTextMaxSize = 20
        label.horizontalOverflow = 1
        label.verticalOverflow = 2
    )"),
              "");
    Frames();
    EXPECT_EQ(image->tint(), (Color{0.25f, 0.5f, 0.5f, 0.5f})) << "disabled from the script, at once";
    EXPECT_TRUE(label->resizeTextForBestFit);
    EXPECT_EQ(label->resizeTextMinSize, 8);
    EXPECT_EQ(label->resizeTextMaxSize, 20);
    EXPECT_EQ(label->horizontalOverflow, HorizontalWrapMode::Overflow);
    // The script wrote plain integers: 1 reads back as Overflow above, and 2 as Ellipsis here.
    EXPECT_EQ(label->verticalOverflow, VerticalWrapMode::Ellipsis);
    // A number outside the enum must give an error text instead of being stored: 2 was accepted
    // above, 3 is refused.
    EXPECT_NE(Run("Host.GameObject.Find('Canvas/Claim'):GetComponent('Text').verticalOverflow = 3"), "") << "no such mode";
    EXPECT_NE(Run("Host.GameObject.Find('Canvas/Claim'):GetComponent('Button').transition = 5"), "") << "no such transition";
}

}  // namespace
}  // namespace tavimoor::testing_ui
