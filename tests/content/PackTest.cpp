// The content build step: layout, bundle format, tables, signatures, and identical re-packs.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/BundleVersion.h"
#include "content/NameTable.h"
#include "content/ResEncoder.h"
#include "platform/Bundle.h"
#include "platform/Checksums.h"
#include "tools/Pack.h"
#include "tools/Signing.h"

namespace tavimoor {
namespace {

using namespace testing;

std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return files;
}

class PackStep : public ::testing::Test {
protected:
    void TearDown() override { platform::Bundle::UnloadAllAssetBundles(true); }
    TempDir dir;
    LogCapture log;
};

TEST_F(PackStep, LaysOutBundlesForThePackagedDataAndEveryPlatformFolder) {
    Source::Sample(3, "one").Pack(dir.path / "src", dir.path / "out");
    const fs::path out = dir.path / "out";
    EXPECT_TRUE(fs::exists(out / "resources/Assets/LuaScript/LuaMain.lua.txt"));
    EXPECT_FALSE(fs::exists(out / "resources/Assets/UI/Label.txt")) << "bundled assets are no packaged resources";
    const std::vector<std::string> bundles = {"AssetBundles", "abnameinfo.ab", "spriteatlasinfo.ab", "atlas.ab", "common.ab", "ui.ab"};
    const std::string remote = "hotupdate/AssetBundles/3/";
    for (const std::string& b : bundles) {
        const std::string bytes = ReadFile(out / "data" / b);
        ASSERT_GT(bytes.size(), 48u) << b;
        EXPECT_EQ(bytes.substr(0, 24), bytes.substr(24, 24)) << b << " carries its own first bytes as prefix";
        for (const char* folder : {"Android", "IOS", "Windows"}) EXPECT_EQ(ReadFile(out / (remote + folder) / b), bytes) << b;
    }
    EXPECT_TRUE(fs::exists(out / "hotupdate/AssetBundles/gameversioninfo.ab"));
    EXPECT_FALSE(fs::exists(out / (remote + "Android/versioninfo.ab.sig")));

    // The version bundles have no prefix; the manifest's CRCs and hashes are those of the plain bundles.
    auto packaged = platform::Bundle::LoadFromFile(out / "data/versioninfo.ab");
    ASSERT_TRUE(packaged);
    const auto dic = BundleVersion::GetVersionInfo(*packaged->ReadEntry("Assets/VersionInfo.txt"));
    ASSERT_EQ(dic.size(), bundles.size());
    EXPECT_EQ((*dic.begin()).first, "AssetBundles");
    for (const auto& [name, v] : dic) {
        const std::string bytes = ReadFile(out / "data" / name);
        EXPECT_TRUE(v.bLoadFromPackaged);
        EXPECT_EQ(v.Size, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(v.CRC, platform::Crc32(std::string_view(bytes).substr(24))) << name;
        EXPECT_EQ(v.Hash, platform::ContentHash(std::string_view(bytes).substr(24))) << name;
        EXPECT_TRUE(platform::Bundle::LoadFromFile(out / "data" / name, v.CRC, 24)) << name;
    }
    auto remoteManifest = platform::Bundle::LoadFromFile(out / (remote + "IOS/versioninfo.ab"));
    ASSERT_TRUE(remoteManifest);
    EXPECT_FALSE(BundleVersion::GetVersionInfo(*remoteManifest->ReadEntry("Assets/VersionInfo.txt")).find("ui.ab")->bLoadFromPackaged);
    auto version = platform::Bundle::LoadFromFile(out / "hotupdate/AssetBundles/gameversioninfo.ab");
    ASSERT_TRUE(version);
    EXPECT_EQ(*version->ReadEntry("Assets/GameVersionInfo.txt"), "3\n");
}

TEST_F(PackStep, TablesAndDependenciesFollowTheSources) {
    Source::Sample(1, "one").Pack(dir.path / "src", dir.path / "out");
    auto open = [&](const std::string& name) {
        return platform::Bundle::LoadFromFile(dir.path / "out/data" / name, 0, 24);
    };
    const NameTable names = ParseNameTable(*open("abnameinfo.ab")->ReadEntry("Assets/ABNameInfo.txt"), "names");
    EXPECT_EQ(names.at("Assets/UI/Main.prefab"), "ui.ab");
    EXPECT_EQ(names.at("Assets/Common/Shared.mat"), "common.ab");
    EXPECT_FALSE(names.contains("Assets/LuaScript/LuaMain.lua.txt"));
    const NameTable atlases = ParseNameTable(*open("spriteatlasinfo.ab")->ReadEntry("Assets/SpriteAtlasInfo.txt"), "atlases");
    EXPECT_EQ(atlases, (NameTable{{"Assets/UI/Icons/coin.png", "Assets/Atlas/UI.spriteatlas"},
                                  {"UI.spriteatlas", "Assets/Atlas/UI.spriteatlas"}}));
    auto manifest = open("AssetBundles")->LoadManifest();
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("ui.ab"), std::vector<std::string>{"common.ab"});
    EXPECT_TRUE(manifest->GetAllDependencies("common.ab").empty());
    // Texts in bundles are stored scrambled like packaged ones.
    ResEncoder::Configure("K", 24);
    EXPECT_EQ(ResEncoder::DecodeTxt(*open("ui.ab")->ReadEntry("Assets/UI/Label.txt")), "one");
}

TEST_F(PackStep, IndirectDependenciesAreListedInOrder) {
    Source s = Source::Sample(1, "one");
    // ui -> common (material) -> atlas (texture of the material)
    s.files["Assets/Common/Shared.mat"] = R"({"shader": "x", "properties": {"_MainTex": {"asset": "Assets/Atlas/UI.png"}}})";
    s.Pack(dir.path / "src", dir.path / "out");
    auto manifest = platform::Bundle::LoadFromFile(dir.path / "out/data/AssetBundles", 0, 24)->LoadManifest();
    EXPECT_EQ(manifest->GetAllDependencies("ui.ab"), (std::vector<std::string>{"common.ab", "atlas.ab"}));
    EXPECT_EQ(manifest->GetAllDependencies("common.ab"), std::vector<std::string>{"atlas.ab"});
}

TEST_F(PackStep, RepackingGivesTheSameBytes) {
    const Source s = Source::Sample(1, "one");
    s.Pack(dir.path / "src", dir.path / "a");
    s.Pack(dir.path / "src", dir.path / "b");
    const auto a = filesBelow(dir.path / "a");
    EXPECT_GT(a.size(), 20u);
    EXPECT_EQ(a, filesBelow(dir.path / "b"));
}

TEST_F(PackStep, SignsTheRemoteManifestWithTheGivenKey) {
    const fs::path key = dir.path / "key.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    tools::ManifestSigner signer(key);
    Source s = Source::Sample(1, "one");
    s.files["build.json"] = R"({"Version": 1, "BundlePrefixLength": 24, "HotUpdatePublicKey": ")" + signer.PublicKeyHex() + "\"}";
    s.Pack(dir.path / "src", dir.path / "out", key);
    for (const char* folder : {"Android", "IOS", "Windows"}) {
        const fs::path base = dir.path / "out/hotupdate/AssetBundles/1" / folder;
        EXPECT_TRUE(platform::VerifyEd25519(*platform::ParseHexKey32(signer.PublicKeyHex()), ReadFile(base / "versioninfo.ab"),
                                            ReadFile(base / "versioninfo.ab.sig")));
    }
    EXPECT_NE(ReadFile(dir.path / "out/build.json").find(signer.PublicKeyHex()), std::string::npos);

    // A key that does not match the build's public key stops the pack before it writes.
    const fs::path other = dir.path / "other.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + other.string() + " 2>/dev/null").c_str()), 0);
    EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "out2", other), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path / "out2"));
    WriteFile(dir.path / "junk.pem", "not a key");
    EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "out2", dir.path / "junk.pem"), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path / "out2"));
}

TEST_F(PackStep, TheRevisionIsInsideTheSignedManifestAndAnUnsignedHotUpdateWarns) {
    Source s = Source::Sample(1, "one");
    s.files["build.json"] = R"({"Version": 1, "Revision": 7, "HotUpdateURL": "https://example.invalid"})";
    ::testing::internal::CaptureStderr();
    s.Pack(dir.path / "src", dir.path / "out");
    const std::string warned = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("pack: warning: build.json sets HotUpdateURL but no HotUpdatePublicKey"), std::string::npos) << warned;
    for (const fs::path& manifest : {dir.path / "out/data/versioninfo.ab", dir.path / "out/hotupdate/AssetBundles/1/Android/versioninfo.ab"}) {
        auto bundle = platform::Bundle::LoadFromFile(manifest);
        ASSERT_TRUE(bundle) << manifest;
        EXPECT_EQ(bundle->ReadEntry(BundleVersion::kRevisionAsset), "7\n");
    }

    // With a key, or without an address, nothing is said.
    s.files["build.json"] = R"({"Version": 1})";
    ::testing::internal::CaptureStderr();
    s.Pack(dir.path / "src", dir.path / "out");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PackStep, BadBundleConfigurationsStopThePack) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bundles.json", R"({"a.ab": ["Assets/UI/**"], "b.ab": ["Assets/UI/*.txt"]})"},  // matched twice
        {"bundles.json", R"({"../x.ab": ["Assets/UI/**"]})"},
        {"bundles.json", R"({"UI.ab": ["Assets/UI/**"]})"},
        {"bundles.json", R"({"versioninfo.ab": ["Assets/UI/**"]})"},
        {"bundles.json", R"({"ui.ab": "Assets/UI/**"})"},
        {"bundles.json", R"([1])"},
        {"atlases/ui.json", R"({"atlas": "Assets/Nowhere.spriteatlas", "sprites": []})"},
        {"atlases/ui.json", R"({"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": ["Assets/UI/noextension"]})"},
        {"build.json", R"({"BundlePrefixLength": 1000000})"},  // longer than every bundle
    };
    for (const auto& [file, text] : cases) {
        Source s = Source::Sample(1, "one");
        s.files[file] = text;
        EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "bad"), std::runtime_error) << file << ": " << text;
        fs::remove_all(dir.path / "bad");
    }
}

TEST(Glob, Patterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    for (const Case& c : std::vector<Case>{{"Assets/UI/**", "Assets/UI/a/b.png", true},
                                           {"Assets/UI/**", "Assets/UIX/a.png", false},
                                           {"Assets/UI/*.png", "Assets/UI/a.png", true},
                                           {"Assets/UI/*.png", "Assets/UI/a/b.png", false},
                                           {"Assets/**/*.txt", "Assets/x.txt", true},
                                           {"Assets/**/*.txt", "Assets/a/b/x.txt", true},
                                           {"Assets/?.txt", "Assets/a.txt", true},
                                           {"Assets/?.txt", "Assets/ab.txt", false},
                                           {"Assets/UI/a.png", "Assets/UI/a.png", true}})
        EXPECT_EQ(tools::GlobMatch(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

}  // namespace
}  // namespace tavimoor
