/*
 * Checks how the text table becomes the static id-to-text map and how texts are looked up,
 * formatted and unescaped. Each test writes a tab-separated table, loads it either through
 * LoadAllConfig, which reports failures in the log, or through LoadTextLanguageCfg, which throws
 * them, and then asks GetTextLanguage. The map is static and outlives a manager, so the fixture
 * empties it around every test. The load index decides whether LoadAllConfig does any work.
 */
#include "config/ConfigManager.h"

#include <stdexcept>

#include "ConfigFixture.h"
#include "platform/world/GameObject.h"

namespace tavimoor::testing_config {
namespace {

const std::string kTable(ConfigManager::kTextLanguagePath);
// Id is cell 0, zh cell 1 and en cell 3, followed by seven more languages. Rows built by row()
// have the same eleven cells, so a change of the columns has to be made in both places.
const std::string kHeader = "Id\tzh\tzh-tw\ten\tja\tko\tde\tfr\tar\tes\tpt\n";

class ConfigManagerTest : public ConfigFixture {
protected:
    void SetUp() override {
        // The base has to run first: it creates the World the game object is made in, and its
        // RunSettings::Reset comes before the language is chosen here.
        ConfigFixture::SetUp();
        RunSettings::SetLanguage(pb_game::English);
        manager = platform::GameObject::Create("Config")->AddComponent<ConfigManager>();
    }

    // A row whose English text is `en` (and whose Simplified Chinese text is "zh:" + id).
    static std::string row(const std::string& id, const std::string& en) {
        return id + "\tzh:" + id + "\t-\t" + en + "\t-\t-\t-\t-\t-\t-\t-\n";
    }

    ConfigManager* manager = nullptr;
};

TEST_F(ConfigManagerTest, LoadsTheCurrentLanguageOnce) {
    EXPECT_EQ(ConfigManager::Instance(), manager);
    WriteResource(kTable, kHeader + row("hello", "Hello") + row("cat", "Cat"));
    EXPECT_EQ(manager->CurLoadIndex(), 0);
    manager->LoadAllConfig();
    EXPECT_EQ(manager->CurLoadIndex(), 1);
    EXPECT_EQ(Logged(platform::LogType::Log), std::vector<std::string>{"读取所有配置表成功"});
    EXPECT_EQ(ConfigManager::textLanguageCfgDic.size(), 2u);
    EXPECT_EQ(ConfigManager::GetTextLanguage("hello"), "Hello");
    EXPECT_EQ(ConfigManager::textLanguageCfgDic.at("cat").id(), "cat");

    // Loaded: a second call reads and logs nothing, even after the language changed.
    log.clear();
    // The map holds the text of one language only, the one current at load time, so changing the
    // setting alone does not alter an answer.
    RunSettings::SetLanguage(pb_game::ChineseSimplified);
    manager->LoadAllConfig();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ConfigManager::GetTextLanguage("hello"), "Hello");
    // Only a new load follows the language.
    ConfigManager::LoadTextLanguageCfg();
    EXPECT_EQ(ConfigManager::GetTextLanguage("hello"), "zh:hello");
}

TEST_F(ConfigManagerTest, HeaderOnlyAndMissingTablesStillCount) {
    WriteResource(kTable, kHeader);
    ConfigManager::textLanguageCfgDic["old"].set_text("kept");
    ConfigManager::LoadTextLanguageCfg();
    // A table with just a header is a valid, empty table: the load succeeds and the old entry is
    // gone. A missing table, tried next, leaves the old entry in place.
    EXPECT_TRUE(ConfigManager::textLanguageCfgDic.empty());

    fs::remove(root / "content" / "resources" / kTable);
    // The table was loaded from this path just before, so loaded resources are dropped to make the
    // next read look for the deleted file.
    platform::Resources::UnloadAll();
    ConfigManager::textLanguageCfgDic["old"].set_text("kept");
    manager->LoadAllConfig();
    EXPECT_EQ(manager->CurLoadIndex(), 1);
    EXPECT_EQ(ConfigManager::GetTextLanguage("old"), "kept");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 失败：" + kTable});
    EXPECT_EQ(Logged(platform::LogType::Log), std::vector<std::string>{"读取所有配置表成功"});
}

TEST_F(ConfigManagerTest, RepeatedIdKeepsTheRowsBeforeItAndIsReported) {
    // The second "a" is row 4 counted from one with the header as row 1, which is the number in
    // the error text. Loading stops there, so "c" is never stored and its lookup answers the id
    // itself.
    WriteResource(kTable, kHeader + row("a", "A") + row("b", "B") + row("a", "again") + row("c", "C"));
    manager->LoadAllConfig();
    EXPECT_EQ(ConfigManager::textLanguageCfgDic.size(), 2u);
    EXPECT_EQ(ConfigManager::GetTextLanguage("a"), "A");
    EXPECT_EQ(ConfigManager::GetTextLanguage("b"), "B");
    EXPECT_EQ(ConfigManager::GetTextLanguage("c"), "c");
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "多语言文本有相同ID字段 ID: a",
                            "配置文件" + kTable + " 第4行，第3列格式配置错误,具体信息textLanguageCfgDic already holds the id a",
                            "配置表读取数量错误！当前已读取数量：0总共需要读取数量：1",
                        }));
    EXPECT_TRUE(Logged(platform::LogType::Log).empty());
    // The index moves on after a failed load too, so another LoadAllConfig would not try again by
    // itself.
    EXPECT_EQ(manager->CurLoadIndex(), 1);
    // The load raises to a direct caller.
    EXPECT_THROW(ConfigManager::LoadTextLanguageCfg(), std::runtime_error);
}

TEST_F(ConfigManagerTest, RowShorterThanTheLanguageColumnGivesTheEmptyText) {
    // The short row has cells 0 and 1 while English is cell 3. The id is still stored, with an
    // empty text, so the lookup gives "" and not the id as it would for an absent one.
    WriteResource(kTable, kHeader + "short\tzh\n" + row("full", "Full"));
    ConfigManager::LoadTextLanguageCfg();
    EXPECT_EQ(ConfigManager::GetTextLanguage("short"), "");
    EXPECT_EQ(ConfigManager::GetTextLanguage("full"), "Full");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 获取Cell内容 cellIdx错误：path=" + kTable + " lineIdx=1 cellIdx=3"});
}

TEST_F(ConfigManagerTest, EditorReadsTheProjectFolder) {
    platform::Device::SetPlatformKind(platform::PlatformKind::EditorMacOS);
    WriteProjectFile(kTable, kHeader + row("hello", "from the project"));
    manager->LoadAllConfig();
    EXPECT_EQ(ConfigManager::GetTextLanguage("hello"), "from the project");

    // No project folder: the read fails inside LoadAllConfig, which reports it.
    platform::DataDirs::SetProjectPath({});
    // With the index at 1 LoadAllConfig would return at once; setting it back to 0 makes it read
    // again.
    manager->SetCurLoadIndex(0);
    log.clear();
    manager->LoadAllConfig();
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_NE(Errors()[0].find("格式配置错误,具体信息"), std::string::npos) << Errors()[0];
    EXPECT_EQ(manager->CurLoadIndex(), 1);
    EXPECT_EQ(ConfigManager::GetTextLanguage("hello"), "from the project");
}

TEST_F(ConfigManagerTest, FormatsPlaceholdersThenUnescapes) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string expected;
    };
    // Placeholders are filled before escapes are resolved: \{0} with the argument n first becomes
    // \n and then a line feed. An escape inside an argument is resolved for the same reason. With
    // no arguments the formatting step is skipped, so doubled braces stay doubled.
    const std::vector<Case> cases = {
        {R"(a\nb\tc)", {}, "a\nb\tc"},
        {R"(\\n)", {}, "\\\n"},
        {"{0} {{x}} }", {}, "{0} {{x}} }"},
        {"{1}-{0}-{{}}-{1}", {"A", "B"}, "B-A-{}-B"},
        {"{0}", {R"(x\ny)"}, "x\ny"},
        {R"(\{0})", {"n"}, "\n"},
        {"{01}", {"A", "B"}, "B"},
        {"no placeholder", {"unused"}, "no placeholder"},
    };
    std::string table = kHeader;
    for (size_t i = 0; i < cases.size(); ++i) table += row("t" + std::to_string(i), cases[i].text);
    // Each bad text is its own id, so the loops below can look it up by the text and compare the
    // answer with it.
    for (const char* bad : {"{1}", "{x}", "{0", "}", "{ 0}", "{}", "{0:d}", "{99999999999999999999}"}) table += row(bad, bad);
    WriteResource(kTable, table);
    ConfigManager::LoadTextLanguageCfg();

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ConfigManager::GetTextLanguage("t" + std::to_string(i), cases[i].args), cases[i].expected) << cases[i].text;
    // One argument makes {1} out of range; the other texts fail by their form or, for the long
    // number, by its size.
    const std::vector<std::string> one = {"A"};
    for (const char* bad : {"{1}", "{x}", "{0", "}", "{ 0}", "{}", "{0:d}", "{99999999999999999999}"}) {
        EXPECT_THROW(ConfigManager::GetTextLanguage(bad, one), std::runtime_error) << bad;
        // Without arguments the same text is used as it is.
        EXPECT_EQ(ConfigManager::GetTextLanguage(bad), bad);
    }
    // An id the map lacks comes back unchanged, escapes and braces included.
    EXPECT_EQ(ConfigManager::GetTextLanguage(R"(missing\n{0})", one), R"(missing\n{0})");
}

}  // namespace
}  // namespace tavimoor::testing_config
