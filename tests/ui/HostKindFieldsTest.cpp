// The host's template kinds read their fields as the platform's do: a field a kind does not know is
// a warning naming the kind (and the known field it was probably meant to be), and a value of the
// wrong type is one error naming the kind and the field, with nothing created.
#include <algorithm>

#include "UiFixture.h"
#include "config/TextLanguage.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"
#include "ui/LogViewer.h"

namespace tavimoor::testing_ui {
namespace {

using nlohmann::json;
using platform::LogType;

class HostKindFieldsTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        RegisterConfigComponents();
        RegisterTransitionComponents();
    }
    // One object carrying one component of `kind` with `fields`, and a child "Panel".
    static json OneComponent(const std::string& kind, const json& fields) {
        return {{"name", "Thing"},
                {"transform", {{"rect", true}}},
                {"components", {{{"type", kind}, {"fields", fields}}}},
                {"children", {{{"name", "Panel"}}}}};
    }
    size_t Count(LogType type) const {
        return std::count_if(log.begin(), log.end(), [type](const auto& entry) { return entry.first == type; });
    }
};

TEST_F(HostKindFieldsTest, EveryRegisteredKindWarnsAboutAFieldItDoesNotKnow) {
    const std::vector<std::string> kinds = platform::ComponentRegistry::TypeNames();
    for (const char* host : {"LuaBehaviour", "UIManager", "UIImageLanguage", "TextLanguage", "SEPlay", "TouchListener"})
        ASSERT_NE(std::find(kinds.begin(), kinds.end(), host), kinds.end()) << host;
    for (const std::string& kind : kinds) {
        log.clear();
        try {
            platform::Instantiate(OneComponent(kind, {{"notAField", 1}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << kind << ": " << e.what();
        }
        EXPECT_TRUE(Logged(LogType::Warning, kind + ": unknown template field \"notAField\" is ignored")) << kind;
    }
}

struct Misspelt {
    const char* kind;
    const char* fields;
    const char* warning;
};

TEST_F(HostKindFieldsTest, AMisspeltFieldIsWarnedWithTheKnownFieldNearestToIt) {
    const Misspelt cases[] = {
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
    for (const Misspelt& c : cases) {
        log.clear();
        platform::Instantiate(OneComponent(c.kind, json::parse(c.fields)));
        EXPECT_EQ(Count(LogType::Warning), 1u) << c.kind;
        EXPECT_TRUE(Logged(LogType::Warning, c.warning)) << c.warning;
    }
}

struct WrongType {
    const char* kind;
    const char* fields;
    const char* field;  // as the error names it
};

TEST_F(HostKindFieldsTest, AValueOfTheWrongTypeIsOneErrorNamingTheKindAndTheField) {
    const WrongType cases[] = {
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
    for (const WrongType& c : cases) {
        log.clear();
        const size_t roots = world->roots().size();
        try {
            platform::Instantiate(OneComponent(c.kind, json::parse(c.fields)));
            ADD_FAILURE() << c.kind << " " << c.fields << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string expected = std::string(c.kind) + ": template field \"" + c.field + "\" must be ";
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(world->roots().size(), roots) << c.kind << " " << c.fields;
        EXPECT_TRUE(log.empty()) << c.kind << " " << c.fields << ": the error is the only report";
    }
}

}  // namespace
}  // namespace tavimoor::testing_ui
