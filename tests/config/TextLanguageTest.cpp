#include "config/TextLanguage.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "ConfigFixture.h"
#include "base/Helper.h"
#include "config/LocalizedText.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"
#include "script/LuaManager.h"

namespace tavimoor::testing_config {
namespace {

const std::string kTable(ConfigManager::kTextLanguagePath);

// English is column 3; the day word is given with the spaces the table holds.
const std::string kTableText =
    "Id\tzh\tzh-tw\ten\n"
    "天\t天\t天\t d\n"
    "title\t标题\t標題\tThe title\\n2\n";

class TextSourceTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        RunSettings::SetLanguage(pb_game::English);
        // As the boot sequence does at start.
        RunSettings::SetLocalizedTextSource(&LocalizedText);
        WriteProjectFile(kTable, kTableText);
    }

    // The editor preview: an editor platform and the manager's table loaded, no script environment.
    void EnterPreview() {
        platform::Device::SetPlatformKind(platform::PlatformKind::EditorWindows);
        ConfigManager::LoadTextLanguageCfg();
    }

    // A script host whose text function wraps the id, as the scripts' function would answer.
    LuaManager* BindScriptTexts() {
        LuaManager* lua = platform::GameObject::Create("Lua")->AddComponent<LuaManager>();
        lua->luaGetTextLanguage = [](const std::string& id) { return "lua:" + id; };
        return lua;
    }
};

TEST_F(TextSourceTest, TimeShow1TakesTheDayWordFromTheTableInThePreview) {
    EnterPreview();
    ASSERT_TRUE(IsDesignTimePreview());
    EXPECT_EQ(Helper::TimeShow1(90061), "1 d 01:01:01");
    EXPECT_EQ(Helper::TimeShow1(172800), "2 d 00:00:00");
    EXPECT_EQ(Helper::TimeShow1(3599), "59:59");
}

TEST_F(TextSourceTest, TimeShow1TakesTheDayWordFromTheScriptsWhileTheGameRuns) {
    platform::Device::SetPlatformKind(platform::PlatformKind::Android);
    ConfigManager::textLanguageCfgDic["天"].set_text("table");
    EXPECT_THROW(Helper::TimeShow1(86400), std::runtime_error);
    BindScriptTexts();
    EXPECT_FALSE(IsDesignTimePreview());
    EXPECT_EQ(Helper::TimeShow1(86400), "1lua:天 00:00:00");
}

TEST_F(TextSourceTest, ComponentsFillTheirWidgetFromTheTableInThePreview) {
    EnterPreview();
    auto object = platform::GameObject::Create("Label");
    auto* text = object->AddComponent<platform::Text>();
    text->text = "authored";
    // Created with the empty id: the empty text (the id itself) is shown.
    auto* language = object->AddComponent<TextLanguage>();
    EXPECT_EQ(text->text, "");
    language->LanguageId = "title";
    language->SetText();
    EXPECT_EQ(text->text, "The title\n2");

    // The rich variant writes the rich text label, adding one when the element has none.
    auto rich = platform::GameObject::Create("Rich");
    auto* richLanguage = rich->AddComponent<TextLanguageRich>();
    richLanguage->LanguageId = "天";
    richLanguage->SetText();
    ASSERT_NE(rich->GetComponent<platform::RichTextLabel>(), nullptr);
    EXPECT_EQ(rich->GetComponent<platform::RichTextLabel>()->text, " d");
    EXPECT_EQ(rich->GetComponent<platform::Text>(), nullptr);
}

TEST_F(TextSourceTest, ComponentsAskTheScriptsWhileTheGameRuns) {
    platform::Device::SetPlatformKind(platform::PlatformKind::EditorWindows);
    ConfigManager::LoadTextLanguageCfg();
    RegisterConfigComponents();
    const nlohmann::json label = {
        {"name", "Label"},
        {"components", {{{"type", "Text"}, {"fields", {{"text", "authored"}}}},
                        {{"type", "TextLanguage"}, {"fields", {{"LanguageId", "title"}}}}}}};
    // A script host without an environment is no running game in the editor: still the preview.
    LuaManager* lua = BindScriptTexts();
    EXPECT_EQ(platform::Instantiate(label)->GetComponent<platform::Text>()->text, "The title\n2");

    // On a device the scripts answer; before they bound their function the component raises when
    // it is created (the loop logs it) and the widget keeps its text.
    platform::Device::SetPlatformKind(platform::PlatformKind::IOS);
    EXPECT_EQ(platform::Instantiate(label)->GetComponent<platform::Text>()->text, "lua:title");
    lua->luaGetTextLanguage = nullptr;
    auto object = platform::GameObject::Create("Direct");
    object->AddComponent<platform::Text>()->text = "authored";
    auto* language = object->AddComponent<TextLanguage>();
    language->LanguageId = "title";
    EXPECT_THROW(language->SetText(), std::runtime_error);
    EXPECT_EQ(object->GetComponent<platform::Text>()->text, "authored");
}

}  // namespace
}  // namespace tavimoor::testing_config
