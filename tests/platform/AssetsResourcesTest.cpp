// Packaged resources (path safety, kinds, cache), the asset formats (PNG header, atlas, material,
// WAV length) and whole-file reads and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Files.h"
#include "platform/io/Assets.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Resources.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::TempDir;

// Checks loading from a content folder, parsing of asset data and file access on disk, each
// against small inputs made on the spot. Tests on this fixture get a new temporary folder and a
// World rooted at it; the static Resources calls take no world argument and look below that
// folder's resources directory, so SetUp writes the files and creates the World before a test
// loads anything. The remaining tests need no World: the asset ones parse strings in memory, and
// the file ones work in temporary folders of their own.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.write("resources/Assets/LuaScript/LuaMain.lua.txt", "return {}");
        content.write("resources/Assets/UI/coin.png", testing::PngHeader(64, 32));
        content.write("resources/Assets/UI/not-a-png.png", "plain text");
        // Lies beside resources, not in it. Because the file really exists, a null result for a
        // path leading here shows a refusal and not just a missing file.
        content.write("secret.txt", "outside the root");
        world = std::make_unique<World>(testing::Simulated(0.02, content.path()));
    }
    TempDir content;
    // Declared after content, so it is destroyed first, while the folder object it was rooted at
    // still exists.
    std::unique_ptr<World> world;
};

TEST_F(ResourcesTest, ProjectPathMapsToTheFileUnderTheRoot) {
    auto text = Resources::LoadText("Assets/LuaScript/LuaMain.lua.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "return {}");
    EXPECT_EQ(text->bytes(), "return {}");
    // Only the last extension is dropped: LuaMain.lua.txt becomes LuaMain.lua.
    EXPECT_EQ(text->name(), "LuaMain.lua");
    EXPECT_EQ(text->path(), "Assets/LuaScript/LuaMain.lua.txt");
    EXPECT_EQ(text->kind(), AssetKind::Text);
    EXPECT_EQ(DataDirs::resourcesPath(), content.path() / "resources");
    EXPECT_EQ(DataDirs::packagedDataPath(), content.path() / "data");
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheRootYieldNothing) {
    // The path of this link has no suspicious part, so checking the text alone would let it
    // through; the link itself has to be noticed.
    std::filesystem::create_symlink(content.path() / "secret.txt", content.path() / "resources/Assets/link.txt");
    // Assets/../../secret.txt climbs from resources/Assets to the content folder and would reach
    // the secret. The spellings with /./ and // name a file inside the root and are refused all
    // the same. The embedded zero byte would make a C file call stop early and open the .lua.txt,
    // although the string ends in .png.
    const std::string unsafe[] = {
        "../secret.txt",
        "Assets/../../secret.txt",
        "/etc/passwd",
        (content.path() / "secret.txt").string(),
        "Assets\\..\\..\\secret.txt",
        "Assets/./LuaScript/LuaMain.lua.txt",
        "Assets//LuaScript/LuaMain.lua.txt",
        std::string("Assets/LuaScript/LuaMain.lua.txt") + '\0' + ".png",
        "Assets/link.txt",
        "",
    };
    for (const std::string& p : unsafe) {
        EXPECT_EQ(Resources::Load(AssetKind::Text, p), nullptr) << p;
        // ReadBytes takes no asset kind, so a refusal here cannot be a mere mismatch of kind, as
        // it could be for Load.
        EXPECT_FALSE(Resources::ReadBytes(p).has_value()) << p;
    }
}

TEST_F(ResourcesTest, MissingFilesAndWrongKindsYieldNothing) {
    EXPECT_EQ(Resources::Load(AssetKind::Text, "Assets/none.txt"), nullptr);
    EXPECT_EQ(Resources::Load(AssetKind::Text, "Assets/UI/coin.png"), nullptr);
    EXPECT_EQ(Resources::Load(AssetKind::Sprite, "Assets/LuaScript/LuaMain.lua.txt"), nullptr);
    // The extension fits a sprite but the content has no PNG header, so the name alone is not
    // enough.
    EXPECT_EQ(Resources::Load(AssetKind::Sprite, "Assets/UI/not-a-png.png"), nullptr);
    EXPECT_EQ(Resources::Load(AssetKind::Text, "Assets/UI"), nullptr);  // a folder
}

TEST_F(ResourcesTest, LoadsAreCachedUntilTheAssetIsDestroyed) {
    auto a = Resources::LoadSprite("Assets/UI/coin.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width(), 64);
    EXPECT_EQ(a->height(), 32);
    EXPECT_EQ(a->pivot(), (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(Resources::LoadSprite("Assets/UI/coin.png"), a);
    a->markDestroyed();
    auto b = Resources::LoadSprite("Assets/UI/coin.png");
    ASSERT_NE(b, nullptr);
    // Marking the asset destroyed is enough to retire the cache entry: the same path must now give
    // a different object, while a is still held for the comparison.
    EXPECT_NE(b, a);
    Resources::UnloadAll();
    EXPECT_NE(Resources::LoadSprite("Assets/UI/coin.png"), b);
}

TEST(Assets, KindFromExtension) {
    // The last extension decides, in either letter case, so t.lua.txt is Text. In
    // Assets/dir.png/file the dot belongs to a folder, which leaves the file without an extension
    // and makes it Text too.
    const std::pair<const char*, AssetKind> cases[] = {
        {"Assets/UI/Window.prefab", AssetKind::Template}, {"Assets/a.PNG", AssetKind::Sprite},
        {"Assets/a.jpg", AssetKind::Sprite},              {"Assets/UI.spriteatlas", AssetKind::SpriteAtlas},
        {"Assets/m.mat", AssetKind::Material},            {"Assets/s.ogg", AssetKind::Audio},
        {"Assets/s.wav", AssetKind::Audio},               {"Assets/t.lua.txt", AssetKind::Text},
        {"Assets/t.bytes", AssetKind::Text},              {"Assets/dir.png/file", AssetKind::Text},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(AssetKindFromPath(path), kind) << path;
}

TEST(Assets, PngSizeNeedsAValidHeader) {
    // 70000 does not fit in 16 bits, so a reader that dropped the upper bytes of a dimension would
    // fail here.
    EXPECT_EQ(Sprite::PngSize(testing::PngHeader(1, 70000)), (std::make_pair(1u, 70000u)));
    // The height ends at byte 24: 8 of signature, 4 of chunk length, 4 of chunk type, 4 of width
    // and 4 of height. 23 bytes cut off its last byte.
    EXPECT_FALSE(Sprite::PngSize(testing::PngHeader(1, 1).substr(0, 23)).has_value());
    EXPECT_FALSE(Sprite::PngSize("GIF89a...................").has_value());
}

TEST(Assets, SpriteAtlasListsItsSprites) {
    auto atlas = SpriteAtlas::FromJson(R"({"tag": "UI", "texture": "Assets/Atlas/UI.png", "sprites": [
        {"name": "coin", "rect": [0, 0, 32, 32]},
        {"name": "gem", "rect": [32, 0, 16, 24], "pivot": [0, 1]}]})", "UI", "Assets/Atlas/UI.spriteatlas");
    EXPECT_EQ(atlas->tag(), "UI");
    EXPECT_EQ(atlas->spriteCount(), 2u);
    auto gem = atlas->GetSprite("gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->rect(), (Rect{32, 0, 16, 24}));
    EXPECT_EQ(gem->pivot(), (Vector2{0, 1}));
    EXPECT_EQ(gem->texturePath(), "Assets/Atlas/UI.png");
    EXPECT_EQ(atlas->GetSprite("nope"), nullptr);
    // A rectangle needs four numbers; one malformed sprite fails the whole atlas instead of being
    // skipped.
    EXPECT_THROW(SpriteAtlas::FromJson(R"({"sprites": [{"name": "x", "rect": [1, 2]}]})", "a"), std::runtime_error);
    EXPECT_THROW(SpriteAtlas::FromJson("[]", "a"), std::runtime_error);
}

TEST(Assets, MaterialPropertiesAndAudioLength) {
    auto m = Material::FromJson(R"({"shader": "UI/Default", "properties": {
        "_Speed": 1.5, "_Color": [1, 0, 0], "_MainTex": {"asset": "Assets/t.png"}}})", "m");
    EXPECT_EQ(m->shaderName(), "UI/Default");
    EXPECT_FLOAT_EQ(m->GetFloat("_Speed"), 1.5f);
    // Three components are accepted, and the missing alpha becomes 1.
    EXPECT_EQ(m->GetColor("_Color"), (Color{1, 0, 0, 1}));
    // The material keeps the texture as a path, so no file has to exist for this test.
    EXPECT_EQ(m->GetTexturePath("_MainTex"), "Assets/t.png");
    EXPECT_FLOAT_EQ(m->GetFloat("_Missing", 7), 7.0f);

    // 8000 samples per second, 1 channel, 8 bits: 4000 data bytes last half a second.
    std::string wav = "RIFF" + std::string(4, '\0') + "WAVE" + "fmt " + std::string("\x10\0\0\0", 4) +
                      std::string("\x01\0\x01\0", 4) + std::string("\x40\x1f\0\0", 4) + std::string("\x40\x1f\0\0", 4) +
                      std::string("\x01\0\x08\0", 4) + "data" + std::string("\xa0\x0f\0\0", 4) + std::string(4000, '\x80');
    // The rate bytes 40 1F are 0x1F40 = 8000 and the data size bytes A0 0F are 0x0FA0 = 4000, so
    // 4000 / 8000 = 0.5. The RIFF size is left at zero and must not matter. The explicit lengths
    // above keep the zero bytes, at which a plain literal would end.
    EXPECT_DOUBLE_EQ(AudioClip(wav).length(), 0.5);
    EXPECT_EQ(AudioClip("OggS....").length(), 0);
}

// Whole files: the bytes as they are, a file without a size that still has bytes (as the system's
// own files are), and the system's reason when there is nothing to read.
TEST(ReadWholeFile, ReadsEveryByteOrSaysWhyNot) {
    TempDir dir;
    std::string binary(100000, '\0');
    // 7 is odd, so the sequence runs through all 256 byte values before it repeats, zeros and line
    // ends included.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
    std::error_code ec;
    EXPECT_EQ(ReadWholeFile(dir.write("blob.bin", binary), ec), binary);
    EXPECT_FALSE(ec);
    // An empty file and a failed read both return an empty string; only ec tells them apart.
    EXPECT_EQ(ReadWholeFile(dir.write("empty.txt", ""), ec), "");
    EXPECT_FALSE(ec);
    const std::string status = ReadWholeFile("/proc/self/status", ec);
    EXPECT_FALSE(ec);
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(dir.path() / "missing.txt", ec), "");
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // Linux lets a folder be opened read-only and fails at the read, so an error at that later
    // step has to reach ec as well.
    EXPECT_EQ(ReadWholeFile(dir.path(), ec), "");
    EXPECT_EQ(ec, std::errc::is_a_directory);
}

// Writing below a folder through folder handles: the file lands where it is named, and a symbolic
// link anywhere below the folder (put there after any check its caller made) is refused or
// replaced, never followed.
TEST(WriteFileBeneath, WritesWhereNamedAndFollowsNoLink) {
    namespace fs = std::filesystem;
    // arrange plants the links before the write; written is the expected result, and false also
    // means that ec must be set.
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& outside)> arrange;
        const char* relative;
        bool written;
    };
    // A link in a folder position is refused, even when it stays inside the root. A link at the
    // final name or at the temporary .part name is replaced, so those writes succeed and the
    // link's target keeps its content.
    const std::vector<Case> cases = {
        {"folders that do not exist yet", [](const fs::path&, const fs::path&) {}, "shots/day/1.png", true},
        {"a folder that is a link out of the root",
         [](const fs::path& root, const fs::path& outside) { fs::create_directory_symlink(outside, root / "shots"); },
         "shots/1.png", false},
        {"a folder that is a link to another folder of the root",
         [](const fs::path& root, const fs::path&) {
             fs::create_directory(root / "real");
             fs::create_directory_symlink(root / "real", root / "shots");
         },
         "shots/1.png", false},
        {"a file name that is a link out of the root",
         [](const fs::path& root, const fs::path& outside) {
             fs::create_directory(root / "shots");
             fs::create_symlink(outside / "victim", root / "shots" / "1.png");
         },
         "shots/1.png", true},
        {"a leftover temporary file that is a link out of the root",
         [](const fs::path& root, const fs::path& outside) { fs::create_symlink(outside / "victim", root / "1.png.part"); },
         "1.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own pair of folders, so links planted by one cannot affect the next.
        TempDir root, outside;
        outside.write("victim", "untouched");
        c.arrange(root.path(), outside.path());
        std::error_code ec;
        EXPECT_EQ(WriteFileBeneath(root.path(), c.relative, "picture", ec), c.written) << ec.message();
        // The return value and ec must agree: an error is set exactly when nothing was written.
        EXPECT_EQ(static_cast<bool>(ec), !c.written);
        if (c.written) {
            // symlink_status looks at the entry itself; a link still in place would be reported as
            // a link and not as a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root.path() / c.relative)));
            EXPECT_EQ(ReadWholeFile(root.path() / c.relative, ec), "picture");
            EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / (std::string(c.relative) + ".part"))));
        }
        EXPECT_EQ(ReadWholeFile(outside.path() / "victim", ec), "untouched");
        // victim is the one entry expected. Following the shots link, for example, would have
        // added 1.png here and made it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1) << "nothing new outside";
    }
}

}  // namespace
}  // namespace platform
