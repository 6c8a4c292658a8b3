// The bundle loader on packed content: name tables, dependencies, atlases, failures remembered
// until the next Init, the platform rules for where and how bundle files are opened.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "base/RunSettings.h"
#include "content/AtlasLoader.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "content/HotUpdate.h"
#include "content/NameTable.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/io/AtlasRequest.h"
#include "platform/world/GameObject.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::AssetKind;
using platform::PlatformKind;

// The first line is dropped whatever it holds, and "\n", "\r\n" and a lone "\r" all end a line.
// Only the first two cells of a line count: "b\t2\textra\tcells" gives b the value 2.
TEST(NameTableText, LinesKeysAndValues) {
    struct Case {
        std::string text;
        NameTable expected;
    };
    // A line break after the last line is optional. An empty text gives an empty table, not an
    // error, and a key followed by a tab and nothing more gets an empty value.
    const std::vector<Case> cases = {
        {"header\na\t1\nb\t2\n", {{"a", "1"}, {"b", "2"}}},
        {"header\r\na\t1\r\nb\t2", {{"a", "1"}, {"b", "2"}}},
        {"header\ra\t1\rb\t2\textra\tcells", {{"a", "1"}, {"b", "2"}}},
        {"header only", {}},
        {"", {}},
        {"header\nempty value\t", {{"empty value", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNameTable(c.text, "t"), c.expected) << c.text;
    // A data line without a tab, a blank line between data lines and a repeated key each refuse
    // the whole table, so no partly read table comes back.
    for (const char* bad : {"header\nonecell", "header\na\t1\n\nb\t2", "header\na\t1\na\t2"})
        EXPECT_THROW(ParseNameTable(bad, "t"), NameTableFormatError) << bad;
}

// SetUp only packs the content; a test calls Boot itself. That leaves room to move, damage or
// remove packed files first, so that the loader meets them in that state from its start.
class Loader : public ::testing::Test {
protected:
    void SetUp() override { Source::Sample(1, "one").Pack(dir.path / "src", content()); }
    // Ends the booted state while the temporary directory and the log capture still exist.
    void TearDown() override { boot.reset(); }
    fs::path content() const { return dir.path / "out"; }
    void Boot(PlatformKind kind = PlatformKind::Android) {
        // The old state must go before the new one is built. The assignment alone would construct
        // the second Booted while the first still lives, and a second ResourceManager throws as
        // long as one exists.
        boot.reset();
        boot = std::make_unique<Booted>(content(), dir.path / "data", kind);
    }
    TempDir dir;
    LogCapture log;
    std::unique_ptr<Booted> boot;
};

TEST_F(Loader, LoadsByPathWithDependenciesOpenedOnce) {
    Boot();
    EXPECT_TRUE(BundleLoader::manifest);
    EXPECT_EQ(BundleLoader::abNameDic.at("Assets/UI/Label.txt"), "ui.ab");
    // The empty last argument leaves the bundle to be found through abNameDic; the material load
    // further down names its bundle directly.
    auto prefab = BundleLoader::Load(AssetKind::Template, "Assets/UI/Main.prefab", "");
    ASSERT_TRUE(prefab);
    EXPECT_TRUE(BundleLoader::loadedBundleDic.contains("common.ab")) << "the dependency is opened with it";
    // Kept so that the check after the next load can tell the same opened bundle from one opened a
    // second time.
    auto common = BundleLoader::loadedBundleDic.at("common.ab");
    BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", "");
    EXPECT_EQ(BundleLoader::loadedBundleDic.at("common.ab"), common) << "opened once";
    EXPECT_TRUE(BundleLoader::Load(AssetKind::Material, "Assets/Common/Shared.mat", "common.ab"));

    // The resource manager unscrambles bundled texts on devices and falls back to the packaged resources.
    EXPECT_EQ(ResourceManager::LoadText("Assets/UI/Label.txt")->text(), "one");
    EXPECT_EQ(ResourceManager::LoadText("Assets/LuaScript/LuaMain.lua.txt")->text(), "return {}\n");

    // The test still owns prefab across this call, so its address stays valid to ask about. Being
    // destroyed is a state of the asset and does not wait for the last shared pointer to go.
    BundleLoader::Init();
    EXPECT_FALSE(platform::IsAlive(prefab.get())) << "Init destroys what bundles gave";
    EXPECT_FALSE(BundleLoader::loadedBundleDic.contains("ui.ab"));
}

// The scrambling settings belong to the living ResourceManager, so the static LoadText depends on
// which one exists when it is called. The steps go from the booted one to none, then to one with
// another key, then back to the first settings.
TEST_F(Loader, StoredTextsAreReadWithTheScramblingOfTheOpenContent) {
    Boot();
    const char* const script = "Assets/LuaScript/LuaMain.lua.txt";
    EXPECT_THROW(ResourceManager({"K", 24}), std::logic_error) << "one content per run";
    boot->resources.reset();
    EXPECT_THROW(ResourceManager::Current(), std::logic_error);
    EXPECT_THROW(ResourceManager::LoadText(script), std::logic_error) << "no key to read it with";
    {
        // A wrong key raises nothing: the text is still returned, only with other contents. The
        // enclosing block ends this manager before the next is made, which would otherwise throw
        // as above.
        const ResourceManager other({"X", 24});
        EXPECT_NE(ResourceManager::LoadText(script)->text(), "return {}\n");
    }
    boot->resources = std::make_unique<ResourceManager>(ResEncoder::Settings{"K", 24});
    EXPECT_EQ(ResourceManager::LoadText(script)->text(), "return {}\n");
}

TEST_F(Loader, UnlistedPathsOpenNothing) {
    Boot();
    // Taken after Boot and compared later, because the start itself may already have opened
    // bundles.
    const size_t open = BundleLoader::loadedBundleDic.size();
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/Nowhere.txt", ""));
    EXPECT_EQ(BundleLoader::loadedBundleDic.size(), open);
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/Nowhere.txt", "ui.ab")) << "not in that bundle";
}

// The icon is asked for by its own path, yet arrives as a sprite named after the file without
// directory or extension. The same path asked for as a text gives null, and atlasDic is keyed by
// the atlas file name, not by its path.
TEST_F(Loader, SpritesComeFromTheirAtlas) {
    Boot();
    auto sprite = std::dynamic_pointer_cast<platform::Sprite>(BundleLoader::Load(AssetKind::Sprite, "Assets/UI/Icons/coin.png", ""));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->name(), "coin");
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Icons/coin.png", ""));
    EXPECT_EQ(BundleLoader::AtlasDic().at("UI.spriteatlas"), "Assets/Atlas/UI.spriteatlas");
}

TEST_F(Loader, AMissingBundleStaysMissingUntilInit) {
    const fs::path ui = content() / "data/ui.ab";
    const fs::path aside = dir.path / "ui.ab";
    fs::rename(ui, aside);
    Boot();
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", ""));
    // The key is present although the load failed, so finding a name in loadedBundleDic does not
    // mean that the bundle is open.
    EXPECT_TRUE(BundleLoader::loadedBundleDic.contains("ui.ab"));
    // The file is back in place, but the stored failure answers first; only Init makes the loader
    // look at the disk again.
    fs::rename(aside, ui);
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", "")) << "the failure is remembered";
    BundleLoader::Init();
    EXPECT_TRUE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", ""));
}

TEST_F(Loader, ACorruptedBundleFailsItsCrc) {
    std::string bytes = ReadFile(content() / "data/ui.ab");
    // XOR with a nonzero mask is sure to change the byte, and the file keeps its size, so the
    // damage shows only in the contents.
    bytes[bytes.size() / 2] ^= 0x55;
    WriteFile(content() / "data/ui.ab", bytes);
    Boot();
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", ""));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "CRC Mismatch"));
    // With Auto, the resource manager falls back to the packaged resources, which lack it too.
    EXPECT_THROW(ResourceManager::LoadText("Assets/UI/Label.txt"), std::runtime_error);
}

// Without the version manifest Init leaves its tables empty instead of throwing, and bundle loads
// give null. The script still loads because the resource manager can turn to the packaged
// resources.
TEST_F(Loader, WithoutAVersionManifestTheTablesStayEmpty) {
    fs::remove(content() / "data/versioninfo.ab");
    Boot();
    EXPECT_FALSE(BundleVersion::HasBundleVersion());
    EXPECT_TRUE(BundleLoader::abNameDic.empty());
    EXPECT_TRUE(BundleLoader::atlasDic.empty());
    EXPECT_FALSE(BundleLoader::manifest);
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", ""));
    EXPECT_TRUE(ResourceManager::Load(AssetKind::Text, "Assets/LuaScript/LuaMain.lua.txt"));
}

TEST_F(Loader, AMalformedNameTableFailsInit) {
    Boot();
    std::string table = "AssetPath\tBundleName\nAssets/UI/Label.txt\n";
    std::string plain = tools::BuildZip({{"Assets/ABNameInfo.txt", table}});
    // Unlisted CRC check: write the broken table where the manifest points, with a matching CRC.
    BundleVersion::bundleVersionDic["abnameinfo.ab"].CRC = 0;
    // Bundles are read from offset 24 here, so 24 filler bytes precede the archive. With a CRC of
    // 0 nothing is compared, so the archive opens and Init fails on the line that has one cell.
    WriteFile(content() / "data/abnameinfo.ab", plain.substr(0, 24) + plain);
    EXPECT_THROW(BundleLoader::Init(), NameTableFormatError);
}

TEST_F(Loader, PlatformKindsDecideTheOffsetAndWhetherBundlesAreRead) {
    struct Case {
        PlatformKind kind;
        bool decodeTest;
        // No value means that bundles are not read at all, which differs from 0, where they are
        // read from the first byte of the file.
        std::optional<uint64_t> offset;
    };
    // One boot serves all cases: BundleOffset follows the platform kind and the setting at each
    // call, without a new Init.
    Boot();
    for (const Case& c : std::vector<Case>{{PlatformKind::Android, false, 24},
                                           {PlatformKind::IOS, false, 24},
                                           {PlatformKind::WindowsPlayer, false, 24},
                                           {PlatformKind::EditorWindows, true, 24},
                                           {PlatformKind::EditorWindows, false, 0},
                                           {PlatformKind::EditorMacOS, false, std::nullopt},
                                           {PlatformKind::Other, false, std::nullopt}}) {
        platform::Device::SetPlatformKind(c.kind);
        RunSettings::SetUseEditorResDecodeTest(c.decodeTest);
        EXPECT_EQ(hotupdate::BundleOffset(), c.offset) << platform::PlatformKindName(c.kind) << c.decodeTest;
    }
    // The setting is static and would outlast this test; left on, the editor would read from
    // offset 24 and the load below could succeed.
    RunSettings::SetUseEditorResDecodeTest(false);
    // The editor without the decode test reads from offset 0: prefixed bundles do not open there.
    Boot(PlatformKind::EditorWindows);
    EXPECT_FALSE(BundleLoader::Load(AssetKind::Text, "Assets/UI/Label.txt", ""));
    Boot(PlatformKind::Other);
    EXPECT_FALSE(BundleLoader::manifest) << "other platforms open no packaged bundle";
}

// Adding the component registers the request handler and disabling it removes it. Requests are
// answered before Request returns, so the results can be checked at once.
TEST_F(Loader, AtlasLoaderAnswersLateAtlasRequests) {
    Boot();
    auto object = platform::GameObject::Create("atlas");
    auto* loader = object->AddComponent<AtlasLoader>();
    ASSERT_TRUE(platform::AtlasRequest::HasHandler());
    std::shared_ptr<platform::SpriteAtlas> got;
    EXPECT_TRUE(platform::AtlasRequest::Request("UI", [&](std::shared_ptr<platform::SpriteAtlas> a) { got = a; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->tag(), "UI");
    // An unknown tag throws where bundles are read; on a platform that reads none, the callback
    // gets null instead.
    EXPECT_THROW(platform::AtlasRequest::Request("Nope", [](auto) {}), std::runtime_error);

    platform::Device::SetPlatformKind(PlatformKind::EditorMacOS);
    // The flag is needed because a callback that never ran would also leave the null check inside
    // it without a failure.
    bool called = false;
    platform::AtlasRequest::Request("UI", [&](std::shared_ptr<platform::SpriteAtlas> a) {
        called = true;
        EXPECT_FALSE(a);
    });
    EXPECT_TRUE(called);
    platform::Device::SetPlatformKind(PlatformKind::Android);

    loader->SetEnabled(false);
    EXPECT_FALSE(platform::AtlasRequest::HasHandler());
}

TEST(BundleNames, OnlyPlainFileNamesAreSafe) {
    for (const char* ok : {"ui.ab", "AssetBundles", "a-b_c.ab", "x"}) EXPECT_TRUE(hotupdate::IsSafeBundleName(ok)) << ok;
    // The last name is built with its length, 3, so the zero byte stays inside it; taken as a C
    // string it would end after "a" and be an accepted name. "a..b" is refused although it holds
    // no separator.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x.ab", "a/b.ab", "a\\b.ab", "C:x.ab", "a..b", std::string("a\0b", 3)})
        EXPECT_FALSE(hotupdate::IsSafeBundleName(bad)) << bad;
}

}  // namespace
}  // namespace tavimoor
