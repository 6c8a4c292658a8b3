// The host's template kinds read their fields as the platform's do: a field a kind does not know is
// a warning naming the kind (and the known field it was probably meant to be), and a value of the
// wrong type is one error naming the kind and the field, with nothing created.
#include <algorithm>

#include "UiFixture.h"
#include "config/TextLanguage.h"
#include "platform/world/ComponentRegistry.h"
#include "tests/support/FieldCases.h"
#include "ui/LogViewer.h"

namespace tavimoor::testing_ui {
namespace {

class HostKindFieldsTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        RegisterConfigComponents();
        RegisterTransitionComponents();
    }
};

TEST_F(HostKindFieldsTest, EveryRegisteredKindWarnsAboutAFieldItDoesNotKnow) {
    const std::vector<std::string> kinds = platform::ComponentRegistry::TypeNames();
    for (const char* host : {"LuaBehaviour", "UIManager", "UIImageLanguage", "TextLanguage", "SEPlay", "TouchListener"})
        ASSERT_NE(std::find(kinds.begin(), kinds.end(), host), kinds.end()) << host;
    test::ExpectEveryKindWarnsAboutAnUnknownField();
}

TEST_F(HostKindFieldsTest, AMisspeltFieldIsWarnedWithTheKnownFieldNearestToIt) {
    const test::MisspeltField cases[] = {
        {"LuaBehaviour", R"({"injectionLis": []})",
         R"(LuaBehaviour: unknown template field "injectionLis" is ignored (did you mean "injectionList"?))"},
        {"LuaBehaviour", R"({"injectionList": [{"type": "ESceneObject", "nmae": "x"}]})",
         R"(LuaBehaviour: unknown template field "injectionList[0].nmae" is ignored (did you mean "name"?))"},
        {"TextLanguage", R"({"languageId": "Title"})",
         R"(TextLanguage: unknown template field "languageId" is ignored (did you mean "LanguageId"?))"},
        {"LogViewer", R"({"capacty": 5})", R"(LogViewer: unknown template field "capacty" is ignored (did you mean "capacity"?))"},
        {"TouchListener", R"({"onTouch": 1})",
         R"(TouchListener: unknown template field "onTouch" is ignored (the kind has no template fields))"},
    };
    for (const auto& c : cases) test::ExpectOneWarning(c);
}

TEST_F(HostKindFieldsTest, AValueOfTheWrongTypeIsOneErrorNamingTheKindAndTheField) {
    const test::WrongTypeField cases[] = {
        {"SEPlay", R"({"autoPlay": 1})", "autoPlay"},
        {"SEPlay", R"({"ac": "Assets/Sound/meow.wav"})", "ac"},
        {"LogViewer", R"({"capacity": 0})", "capacity"},
        {"LogViewer", R"({"panel": "Thing/Panel"})", "panel"},
        {"LogViewerButtonDrag", R"({"camera": {"ref": "Thing/Panel"}})", "camera"},
        {"SceneTransition", R"({"curtainCanvas": 3})", "curtainCanvas"},
        {"TextLanguage", R"({"LanguageId": 5})", "LanguageId"},
        {"UIImageLanguage", R"({"infoList": [{"languageType": "Klingon"}]})", "infoList[0].languageType"},
        {"UIComponent_BGColor", R"({"colors": [[1, 0, 0], [1, 0]]})", "colors[1]"},
        {"UIBase", R"({"luaScript": false})", "luaScript"},
    };
    for (const auto& c : cases) test::ExpectOneError(c);
}

}  // namespace
}  // namespace tavimoor::testing_ui
