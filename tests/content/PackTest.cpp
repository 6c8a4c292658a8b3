// The content build step: layout, bundle format, tables, signatures, and identical re-packs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ContentTestSupport.h"
#include "content/BundleVersion.h"
#include "content/NameTable.h"
#include "content/ResEncoder.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"
#include "tests/support/ChildRun.h"
#include "tools/Pack.h"
#include "tools/Signing.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;

// These tests pack small made-up source trees into a scratch folder and then read the result back
// from disk, through the bundle reader, the table parsers and outside tools. Most start from a
// sample source, replace or add single files in its map, run the pack, and check either the output
// or the error text. Whole output trees are compared as maps from relative path to bytes, which
// shows both stray files and changed contents. The last part tests the glob matcher by itself,
// with fixed cases, against a slow recursive matcher, and on input that would make backtracking
// explode.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    // Keys are relative to the root, so trees packed into two different folders compare equal when
    // their contents do. Folders are not recorded, so an empty one goes unnoticed.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return files;
}

class PackStep : public ::testing::Test {
protected:
    // This runs before the fixture's members are destroyed, so bundles are unloaded while the
    // scratch folder still exists.
    void TearDown() override { platform::Bundle::UnloadAllAssetBundles(true); }
    // GoogleTest builds a new fixture for each test, so names such as "src" and "out" can be
    // reused without one test seeing another's files.
    TempDir dir;
    LogCapture log;
};

TEST_F(PackStep, LaysOutBundlesForThePackagedDataAndEveryPlatformFolder) {
    // The first argument is the version: it returns below as the folder "3" and as the text "3\n".
    // The second is the text that ends up in Label.txt.
    Source::Sample(3, "one").Pack(dir.path / "src", dir.path / "out");
    const fs::path out = dir.path / "out";
    EXPECT_TRUE(fs::exists(out / "resources/Assets/LuaScript/LuaMain.lua.txt"));
    EXPECT_FALSE(fs::exists(out / "resources/Assets/UI/Label.txt")) << "bundled assets are no packaged resources";
    const std::vector<std::string> bundles = {"AssetBundles", "abnameinfo.ab", "spriteatlasinfo.ab", "atlas.ab", "common.ab", "ui.ab"};
    const std::string remote = "hotupdate/AssetBundles/3/";
    for (const std::string& b : bundles) {
        const std::string bytes = ReadFile(out / "data" / b);
        // The next check cuts out bytes 0 to 23 and 24 to 47, so a shorter file has to stop the
        // test here.
        ASSERT_GT(bytes.size(), 48u) << b;
        EXPECT_EQ(bytes.substr(0, 24), bytes.substr(24, 24)) << b << " carries its own first bytes as prefix";
        for (const char* folder : {"Android", "IOS", "Windows"}) EXPECT_EQ(ReadFile(out / (remote + folder) / b), bytes) << b;
    }
    EXPECT_TRUE(fs::exists(out / "hotupdate/AssetBundles/gameversioninfo.ab"));
    // This pack got no signing key, so no .sig file may appear beside either version bundle.
    EXPECT_FALSE(fs::exists(out / (remote + "Android/versioninfo.ab.sig")));
    EXPECT_FALSE(fs::exists(out / "hotupdate/AssetBundles/gameversioninfo.ab.sig"));

    // The version bundles have no prefix; the manifest's CRCs and hashes are those of the plain bundles.
    auto packaged = platform::Bundle::LoadFromFile(out / "data/versioninfo.ab");
    ASSERT_TRUE(packaged);
    const auto dic = BundleVersion::GetVersionInfo(*packaged->ReadEntry("Assets/VersionInfo.txt"));
    // The count must equal that of the list above, so an extra entry, say for versioninfo.ab
    // itself, fails here.
    ASSERT_EQ(dic.size(), bundles.size());
    EXPECT_EQ((*dic.begin()).first, "AssetBundles");
    for (const auto& [name, v] : dic) {
        const std::string bytes = ReadFile(out / "data" / name);
        EXPECT_TRUE(v.bLoadFromPackaged);
        // Size counts the prefix, while CRC and Hash skip it: a 100-byte bundle with a 24-byte
        // prefix is listed with Size 124 and the CRC of its last 100 bytes.
        EXPECT_EQ(v.Size, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(v.CRC, platform::Crc32(std::string_view(bytes).substr(24))) << name;
        EXPECT_EQ(v.Hash, platform::ContentHash(std::string_view(bytes).substr(24))) << name;
        // The listed CRC has to fit when the loader starts at offset 24, which ties the list to
        // the way a bundle is really opened.
        EXPECT_TRUE(platform::Bundle::LoadFromFile(out / "data" / name, v.CRC, 24)) << name;
    }
    auto remoteManifest = platform::Bundle::LoadFromFile(out / (remote + "IOS/versioninfo.ab"));
    ASSERT_TRUE(remoteManifest);
    // The hot-update copy of the list must differ from the packaged one in this flag: false here,
    // true for every entry in the loop above.
    EXPECT_FALSE(BundleVersion::GetVersionInfo(*remoteManifest->ReadEntry("Assets/VersionInfo.txt")).find("ui.ab")->bLoadFromPackaged);
    auto version = platform::Bundle::LoadFromFile(out / "hotupdate/AssetBundles/gameversioninfo.ab");
    ASSERT_TRUE(version);
    EXPECT_EQ(*version->ReadEntry("Assets/GameVersionInfo.txt"), "3\n");
}

// Globs of one bundle that overlap, start with a wildcard or match nothing give each asset once,
// in path order, beside a bundle that sorts between their matches.
TEST_F(PackStep, EachAssetOfABundleIsTakenOnceInPathOrderWhicheverGlobsMatchIt) {
    Source s;
    // No BundlePrefixLength is set, so the bundles of this test open at offset 0, unlike those of
    // the sample, which need offset 24.
    s.files["build.json"] = R"({"Version": 1})";
    // A pack without this entry module is refused, so even a minimal source has to bring it.
    s.files["Assets/LuaScript/LuaMain.lua.txt"] = "return {}";
    for (const char* path : {"Assets/UI/b.txt", "Assets/UI/a.txt", "Assets/UI/Deep/c.txt", "Assets/UIx/d.txt", "Assets/Other/b.txt"})
        s.files[path] = "x";
    s.files["bundles.json"] = R"({"ui.ab": ["Assets/UI/*.txt", "**/b.txt", "Assets/UI/**", "Assets/None/**"],
                                  "uix.ab": ["Assets/UIx/**"]})";
    s.Pack(dir.path / "src", dir.path / "out");
    auto ui = platform::Bundle::LoadFromFile(dir.path / "out/data/ui.ab");
    ASSERT_TRUE(ui);
    // The order is by bytes, with capitals before small letters: "Deep/c.txt" comes before "a.txt"
    // because D is 0x44 and a is 0x61.
    EXPECT_THAT(ui->GetAllAssetNames(), ::testing::ElementsAre("Assets/Other/b.txt", "Assets/UI/Deep/c.txt", "Assets/UI/a.txt", "Assets/UI/b.txt"));
    auto uix = platform::Bundle::LoadFromFile(dir.path / "out/data/uix.ab");
    ASSERT_TRUE(uix);
    EXPECT_THAT(uix->GetAllAssetNames(), ::testing::ElementsAre("Assets/UIx/d.txt"));
}

TEST_F(PackStep, TablesAndDependenciesFollowTheSources) {
    Source::Sample(1, "one").Pack(dir.path / "src", dir.path / "out");
    // The offset 24 skips the sample's bundle prefix. It does not fit versioninfo.ab and
    // gameversioninfo.ab, which have none.
    auto open = [&](const std::string& name) {
        return platform::Bundle::LoadFromFile(dir.path / "out/data" / name, 0, 24);
    };
    const NameTable names = ParseNameTable(*open("abnameinfo.ab")->ReadEntry("Assets/ABNameInfo.txt"), "names");
    EXPECT_EQ(names.at("Assets/UI/Main.prefab"), "ui.ab");
    EXPECT_EQ(names.at("Assets/Common/Shared.mat"), "common.ab");
    // The entry module is a packaged resource and belongs to no bundle, so the table that maps
    // assets to bundles must not list it.
    EXPECT_FALSE(names.contains("Assets/LuaScript/LuaMain.lua.txt"));
    const NameTable atlases = ParseNameTable(*open("spriteatlasinfo.ab")->ReadEntry("Assets/SpriteAtlasInfo.txt"), "atlases");
    // Each sprite path leads to its atlas, and so does the atlas's bare file name, so a lookup
    // works with either. The exact comparison also rules out further rows.
    EXPECT_EQ(atlases, (NameTable{{"Assets/UI/Icons/coin.png", "Assets/Atlas/UI.spriteatlas"},
                                  {"UI.spriteatlas", "Assets/Atlas/UI.spriteatlas"}}));
    auto manifest = open("AssetBundles")->LoadManifest();
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("ui.ab"), std::vector<std::string>{"common.ab"});
    EXPECT_TRUE(manifest->GetAllDependencies("common.ab").empty());
    // Texts in bundles are stored scrambled like packaged ones.
    EXPECT_EQ(ResEncoder({"K", 24}).DecodeTxt(*open("ui.ab")->ReadEntry("Assets/UI/Label.txt")), "one");
}

TEST_F(PackStep, IndirectDependenciesAreListedInOrder) {
    Source s = Source::Sample(1, "one");
    // ui -> common (material) -> atlas (texture of the material)
    s.files["Assets/Common/Shared.mat"] = R"({"shader": "x", "properties": {"_MainTex": {"asset": "Assets/Atlas/UI.png"}}})";
    s.Pack(dir.path / "src", dir.path / "out");
    auto manifest = platform::Bundle::LoadFromFile(dir.path / "out/data/AssetBundles", 0, 24)->LoadManifest();
    // The direct dependency comes first and the one reached through it second. Sorting by name
    // would put atlas.ab first, so this order is part of what is checked.
    EXPECT_EQ(manifest->GetAllDependencies("ui.ab"), (std::vector<std::string>{"common.ab", "atlas.ab"}));
    EXPECT_EQ(manifest->GetAllDependencies("common.ab"), std::vector<std::string>{"atlas.ab"});
}

TEST_F(PackStep, RepackingGivesTheSameBytes) {
    const Source s = Source::Sample(1, "one");
    s.Pack(dir.path / "src", dir.path / "a");
    s.Pack(dir.path / "src", dir.path / "b");
    const auto a = filesBelow(dir.path / "a");
    // Guards the comparison below: two empty or nearly empty outputs would be equal as well.
    EXPECT_GT(a.size(), 20u);
    EXPECT_EQ(a, filesBelow(dir.path / "b"));
}

TEST_F(PackStep, SignsTheRemoteManifestWithTheGivenKey) {
    const fs::path key = dir.path / "key.pem";
    // The openssl command line tool must be installed; a non-zero exit status stops the test
    // before the key is used.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    tools::ManifestSigner signer(key);
    Source s = Source::Sample(1, "one");
    // The public key comes from the signer, so the build settings and the private key belong
    // together. This text replaces the sample's whole build.json, which is why the prefix length
    // is given again.
    s.files["build.json"] = R"({"Version": 1, "BundlePrefixLength": 24, "HotUpdatePublicKey": ")" + signer.PublicKeyHex() + "\"}";
    s.Pack(dir.path / "src", dir.path / "out", key);
    const fs::path root = dir.path / "out/hotupdate/AssetBundles";
    // Four files get a signature: the bundle list of each platform folder and the game version
    // bundle. Each signature lies beside its file under the name plus ".sig" and covers all of the
    // file's bytes.
    for (const fs::path& file : {root / "1/Android/versioninfo.ab", root / "1/IOS/versioninfo.ab",
                                 root / "1/Windows/versioninfo.ab", root / "gameversioninfo.ab"}) {
        EXPECT_TRUE(platform::VerifyEd25519(*platform::ParseHexKey32(signer.PublicKeyHex()), ReadFile(file),
                                            ReadFile(file.string() + ".sig")))
            << file;
    }
    // The output's own build.json must carry the public key too, not just the source's.
    EXPECT_NE(ReadFile(dir.path / "out/build.json").find(signer.PublicKeyHex()), std::string::npos);

    // A key that does not match the build's public key stops the pack before it writes.
    const fs::path other = dir.path / "other.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + other.string() + " 2>/dev/null").c_str()), 0);
    // The build settings still name the first key's public half, so signing with this second key
    // has to be refused.
    EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "out2", other), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path / "out2"));
    WriteFile(dir.path / "junk.pem", "not a key");
    EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "out2", dir.path / "junk.pem"), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path / "out2"));
}

TEST_F(PackStep, TheRevisionIsInsideTheSignedManifestAndAnUnsignedHotUpdateWarns) {
    Source s = Source::Sample(1, "one");
    // An update address without a public key is allowed but must be reported. The revision differs
    // from the version, so a mix-up of the two numbers would show.
    s.files["build.json"] = R"({"Version": 1, "Revision": 7, "HotUpdateURL": "https://example.invalid"})";
    ::testing::internal::CaptureStderr();
    s.Pack(dir.path / "src", dir.path / "out");
    // This also ends the capture. GoogleTest permits one stderr capture at a time, so it must come
    // before the next one starts.
    const std::string warned = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("pack: warning: build.json sets HotUpdateURL but no HotUpdatePublicKey"), std::string::npos) << warned;
    for (const fs::path& manifest : {dir.path / "out/data/versioninfo.ab", dir.path / "out/hotupdate/AssetBundles/1/Android/versioninfo.ab"}) {
        // No offset is given because the version bundles carry no prefix.
        auto bundle = platform::Bundle::LoadFromFile(manifest);
        ASSERT_TRUE(bundle) << manifest;
        // The result is compared without being dereferenced, so a missing entry fails the check
        // instead of being read.
        EXPECT_EQ(bundle->ReadEntry(BundleVersion::kRevisionAsset), "7\n");
    }

    // With a key, or without an address, nothing is said.
    s.files["build.json"] = R"({"Version": 1})";
    ::testing::internal::CaptureStderr();
    s.Pack(dir.path / "src", dir.path / "out");
    // The comparison is with the whole captured text, so any other output on stderr fails as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PackStep, BadBundleConfigurationsStopThePack) {
    // Each pair is a source file and the text that replaces it. The rows without a remark include
    // a bundle name that climbs out of the folder, one with capitals, one the pack writes itself,
    // a string where a list belongs, a list where an object belongs, a sprite without an
    // extension, and an empty glob list.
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
        {"bundles.json", R"({"ui.ab": ["Assets/UI/**"], "ui.ab": ["Assets/Common/**"]})"},  // named twice
        {"bundles.json", R"({"ui.ab": []})"},
        {"bundles.json", "{\"ui\u202e.ab\": [\"Assets/UI/**\"]}"},    // reads backwards from there
        {"bundles.json", "{\"ui\\n.ab\": [\"Assets/UI/**\"]}"},        // would cut a table line
    };
    for (const auto& [file, text] : cases) {
        // A fresh sample for each case keeps one fault from hiding the next.
        Source s = Source::Sample(1, "one");
        s.files[file] = text;
        EXPECT_THROW(s.Pack(dir.path / "src", dir.path / "bad"), std::runtime_error) << file << ": " << text;
        // A case must not find what an earlier one may have left in the folder.
        fs::remove_all(dir.path / "bad");
    }
}

// The message of a pack that must fail: one line.
std::string packError(const Source& s, const fs::path& src, const fs::path& out) {
    // Only std::runtime_error counts as a refusal. Another exception type leaves this function and
    // fails the calling test.
    try {
        s.Pack(src, out);
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // This check is not fatal, so the message is still returned and the caller can compare its
        // text too.
        EXPECT_EQ(what.find_first_of("\r\n"), std::string::npos) << what;
        return what;
    }
    // The empty string returned after this also fails a caller that looks for a part of the
    // message.
    ADD_FAILURE() << "the pack succeeded";
    return {};
}

TEST_F(PackStep, RefusesNamesTheTablesCannotHoldAndTextsThatAreNotText) {
    struct Case {
        std::string file;   // added to the sample, bundled (Assets/UI) or packaged (Assets/Data)
        std::string bytes;
        std::string error;  // part of the one-line message
    };
    const std::vector<Case> cases = {
        {"Assets/UI/a\tb.png", "x", "\"Assets/UI/a\\tb.png\" holds a control character"},
        {"Assets/Data/line\nbreak.txt", "x", "\"Assets/Data/line\\nbreak.txt\" holds a control character"},
        {"Assets/UI/del\x7f.prefab", "{}", "\"Assets/UI/del\\x7f.prefab\" holds a control character"},
        {"Assets/UI/c1\xc2\x85.png", "x", "\"Assets/UI/c1\\xc2\\x85.png\" holds a control character"},
        {"Assets/UI/cat\u202egnp.exe", "x", "\"Assets/UI/cat\\u202egnp.exe\" holds an invisible character"},
        {"Assets/UI/a\u2066b\u2069.png", "x", "\"Assets/UI/a\\u2066b\\u2069.png\" holds an invisible character"},
        {"Assets/Data/mark\u200f.txt", "x", "\"Assets/Data/mark\\u200f.txt\" holds an invisible character"},
        {"Assets/UI/\ufeffbom.png", "x", "\"Assets/UI/\\ufeffbom.png\" holds an invisible character"},
        {"Assets/UI/line\u2028sep.png", "x", "holds an invisible character"},
        {"Assets/UI/\xff.png", "x", "\"Assets/UI/\\xff.png\" is not UTF-8"},
        {"Assets/UI/over\xc0\xaflong.png", "x", "is not UTF-8"},
        {"Assets/UI/bin.txt", std::string("a\xff\xfe" "b\0c", 6), "Assets/UI/bin.txt is not UTF-8 text (byte 1)"},
        {"Assets/Data/half.txt", "caf\xc3", "Assets/Data/half.txt is not UTF-8 text (byte 3)"},
        {"Assets/UI/surrogate.txt", "\xed\xa0\x80", "name a binary asset .bytes"},
    };
    for (const Case& c : cases) {
        Source s = Source::Sample(1, "one");
        s.files[c.file] = c.bytes;
        EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"), ::testing::HasSubstr(c.error)) << c.error;
        // The refusal has to come before the output folder is created.
        EXPECT_FALSE(fs::exists(dir.path / "bad")) << c.error;
    }
    // A sprite path in an atlas list goes into a table as well.
    Source s = Source::Sample(1, "one");
    // In this raw string \t is a JSON escape, so the parsed sprite path holds a real tab. The
    // message puts the list file first, then the escaped path.
    s.files["atlases/ui.json"] = R"({"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": ["Assets/UI/a\tb.png"]})";
    EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"), ::testing::HasSubstr("atlases/ui.json: \"Assets/UI/a\\tb.png\""));

    // Names beyond ASCII are fine, and the same binary bytes named .bytes are kept as they are.
    s = Source::Sample(1, "one");
    // These are the six bytes that were refused above as bin.txt; only the file extension decides.
    const std::string binary("a\xff\xfe" "b\0c", 6);
    s.files["Assets/UI/bin.bytes"] = binary;
    s.files["Assets/UI/猫 café.txt"] = "ünïcode";
    s.files["Assets/UI/می\u200cخواهم 👩\u200d💻.png"] = "x";  // the zero-width joiners some words and emoji need
    s.files["Assets/Data/bin.bytes"] = binary;
    s.Pack(dir.path / "src", dir.path / "out");
    auto ui = platform::Bundle::LoadFromFile(dir.path / "out/data/ui.ab", 0, 24);
    ASSERT_TRUE(ui);
    // The bundled .bytes asset is compared without decoding, while the text below must be decoded
    // first.
    EXPECT_EQ(*ui->ReadEntry("Assets/UI/bin.bytes"), binary);
    EXPECT_EQ(ResEncoder({"K", 24}).DecodeTxt(*ui->ReadEntry("Assets/UI/猫 café.txt")), "ünïcode");
    EXPECT_EQ(ReadFile(dir.path / "out/resources/Assets/Data/bin.bytes"), binary);
}

TEST_F(PackStep, ChecksTheBuildSettingsAndTheEntryModule) {
    Source s = Source::Sample(1, "one");
    // The last key differs from the known HotUpdateURL only in letter case. An unknown key must
    // not fail the pack, but the warning has to suggest the right spelling.
    s.files["build.json"] = R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24, "HotUpdateUrl": "http://x"})";
    s.Pack(dir.path / "src", dir.path / "out");
    EXPECT_TRUE(log.Contains(platform::LogType::Warning,
                             R"(pack: build.json: unknown key "HotUpdateUrl" is ignored; did you mean "HotUpdateURL"?)"))
        << log.Text();

    // A number in quotes is refused and not converted.
    s.files["build.json"] = R"({"Version": "1"})";
    EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"), ::testing::HasSubstr("\"Version\" must be a whole number"));
    s = Source::Sample(1, "one");
    s.files.erase("Assets/LuaScript/LuaMain.lua.txt");
    // Another script stays in the folder, so the error is about the missing entry module and not
    // about a folder without scripts.
    s.files["Assets/LuaScript/Other.lua.txt"] = "return {}";
    EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"),
                ::testing::HasSubstr("has no entry module Assets/LuaScript/LuaMain.lua.txt"));
    EXPECT_FALSE(fs::exists(dir.path / "bad"));
}

TEST_F(PackStep, BundleListErrorsSayWhatIsWrong) {
    Source s = Source::Sample(1, "one");
    // Another bundle stands between the two equal names. A reader that keeps just one value for a
    // repeated key would lose one of the lists without a word.
    s.files["bundles.json"] = R"({"ui.ab": ["Assets/UI/**"], "atlas.ab": ["Assets/Atlas/**"], "ui.ab": ["Assets/Common/**"]})";
    EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"), ::testing::HasSubstr("bundles.json: \"ui.ab\" is named twice"));
    // An empty list is an error, although a glob that matches no file is accepted.
    s.files["bundles.json"] = R"({"ui.ab": []})";
    EXPECT_THAT(packError(s, dir.path / "src", dir.path / "bad"),
                ::testing::HasSubstr("bundles.json: \"ui.ab\" has an empty list of globs; give at least one"));
}

// Sources nested far deeper than the host reads: the pack stops with one line naming the file
// (in a child process, where an overflow would show as a signal).
TEST_F(PackStep, SourcesNestedTooDeepStopThePackNamingTheFile) {
    // The brackets are balanced, so the text is well-formed JSON and nothing but its depth, far
    // above the limit of 512, can be the reason for the refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"build.json", R"({"Version": )" + deep + "}"},
        {"bundles.json", R"({"ui.ab": )" + deep + "}"},
        {"atlases/ui.json", R"({"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": )" + deep + "}"},
        {"Assets/UI/Main.prefab", R"({"name": "Main", "children": )" + deep + "}"},
        {"Assets/Common/Shared.mat", R"({"shader": "UI/Default", "properties": {"_Color": )" + deep + "}}"},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        Source s = Source::Sample(1, "one");
        s.files[file] = text;
        // The child returns the error text, while the files it writes go to the same scratch
        // folder and can be checked from here.
        const auto result = testing::RunInChild([&] { return packError(s, dir.path / "src", dir.path / "bad"); });
        // A normal exit is needed before the text means anything; a child that overflowed its
        // stack would end by a signal.
        EXPECT_TRUE(result.exited) << result.describe();
        EXPECT_THAT(result.text, ::testing::HasSubstr(file + ": JSON nested deeper than 512 levels")) << result.describe();
        EXPECT_FALSE(fs::exists(dir.path / "bad"));
    }
}

TEST_F(PackStep, AFailedPackLeavesTheOutputAsItWas) {
    const fs::path out = dir.path / "out";
    Source::Sample(1, "one").Pack(dir.path / "src", out);
    // This file is not something the pack wrote, so the comparison also covers contents that only
    // a cleaning pack may remove.
    WriteFile(out / "hotupdate/AssetBundles/0/Android/ui.ab", "an older version's bundle");
    const auto before = filesBelow(out);
    // Each fails after the stage holds part of the new output: a packaged text late in the
    // order, a bundled one after the first bundles.
    for (const char* bad : {"Assets/Zed/late.txt", "Assets/UI/Zed.txt"}) {
        for (bool clean : {false, true}) {
            // Version and label differ from the first pack, so any part of the new output that
            // slipped through would change the snapshot.
            Source s = Source::Sample(2, "two");
            s.files[bad] = "\xff";
            // Writing the files only adds to the folder, so without this the bad file of the
            // previous round would remain and cause the failure instead.
            fs::remove_all(dir.path / "src");
            for (const auto& [path, bytes] : s.files) WriteFile(dir.path / "src" / path, bytes);
            // The pack is called directly here to set the cleaning flag, which is the third field,
            // after source and output.
            EXPECT_THROW(tools::Pack({dir.path / "src", out, clean, {}}), std::runtime_error) << bad;
            EXPECT_EQ(filesBelow(out), before) << bad << (clean ? " --clean" : "");
        }
    }
    // Nothing of the attempts is left beside OUT but the lock.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir.path)) beside.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the exact comparison.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{".out.pack-lock", "out", "src"}));
}

TEST_F(PackStep, ARepackReplacesTheOutputWholeAndCleanDropsWhatItDidNotWrite) {
    const fs::path out = dir.path / "out";
    Source::Sample(1, "one").Pack(dir.path / "src", out);
    const std::string oldBundle = ReadFile(out / "data/ui.ab");
    // A reader that still holds the old output's bundle, by a link of its own.
    fs::create_hard_link(out / "data/ui.ab", dir.path / "held.ab");
    WriteFile(out / "resources/Assets/Old/gone.txt", "left over");

    Source s = Source::Sample(2, "two");
    fs::remove_all(dir.path / "src");
    for (const auto& [path, bytes] : s.files) WriteFile(dir.path / "src" / path, bytes);
    tools::Pack({dir.path / "src", out, false, {}});
    EXPECT_NE(ReadFile(out / "data/ui.ab"), oldBundle);
    // The hard link shares its data with the old file. Writing into that file would change held.ab
    // too, while putting a new file in its place leaves it alone.
    EXPECT_EQ(ReadFile(dir.path / "held.ab"), oldBundle) << "the old output's files are replaced, not written over";
    EXPECT_TRUE(fs::exists(out / "hotupdate/AssetBundles/1/IOS/ui.ab")) << "without --clean earlier versions stay";
    EXPECT_TRUE(fs::exists(out / "hotupdate/AssetBundles/2/IOS/ui.ab"));
    EXPECT_EQ(ReadFile(out / "resources/Assets/Old/gone.txt"), "left over");

    // Same source, now with cleaning: version 1 and the stray file must go, and version 2, which
    // this pack writes, must be there.
    tools::Pack({dir.path / "src", out, true, {}});
    EXPECT_FALSE(fs::exists(out / "hotupdate/AssetBundles/1"));
    EXPECT_FALSE(fs::exists(out / "resources/Assets/Old"));
    EXPECT_TRUE(fs::exists(out / "hotupdate/AssetBundles/2/IOS/ui.ab"));
    // Other users must be able to read the output folder; one created with private permissions and
    // then moved into place would keep them and fail here.
    EXPECT_EQ((fs::status(out).permissions() & fs::perms::others_read), fs::perms::others_read);

    // A folder that a killed pack left beside OUT goes with the next pack.
    fs::create_directories(dir.path / ".out.pack-new-abc123/data");
    tools::Pack({dir.path / "src", out, false, {}});
    EXPECT_FALSE(fs::exists(dir.path / ".out.pack-new-abc123"));
    // A relative OUT that does not exist yet.
    tools::Pack({dir.path / "src", fs::relative(dir.path / "new", fs::current_path()), false, {}});
    EXPECT_TRUE(fs::exists(dir.path / "new/data/ui.ab"));
    // OUT must be a folder if it exists.
    WriteFile(dir.path / "file", "x");
    // Even with cleaning on, a plain file at the output path must be refused and not deleted,
    // which the next line confirms.
    EXPECT_THROW(tools::Pack({dir.path / "src", dir.path / "file", true, {}}), std::runtime_error);
    EXPECT_EQ(ReadFile(dir.path / "file"), "x");
}

TEST_F(PackStep, ArchivesAreStandardZipsThatReadBackExactly) {
    // The fixed seed gives the same noise in each run, so the size limit below cannot pass one day
    // and fail another.
    std::mt19937 rng(5);
    std::string noise(10000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "row\t" + std::to_string(i) + "\n";
    const std::vector<tools::ZipEntry> entries = {
        {"Assets/Tables/rows.txt", text}, {"Assets/Data/noise.bytes", noise}, {"Assets/Data/empty.txt", ""},
        {"Assets/UI/猫.png", "not really a png"}};
    const std::string zip = tools::BuildZip(entries);
    // The text is 43890 bytes, so the limit is 21945 + 10000 + 1000 = 32945. Storing both large
    // entries uncompressed would take at least 53890.
    EXPECT_LT(zip.size(), text.size() / 2 + noise.size() + 1000) << "text is compressed, noise stored";
    WriteFile(dir.path / "a.zip", zip);
    // unzip is an independent reader: -t tests each entry, including its checksum, without
    // extracting it.
    EXPECT_EQ(std::system(("unzip -tqq " + (dir.path / "a.zip").string()).c_str()), 0);
    auto bundle = platform::Bundle::LoadFromMemory(zip);
    ASSERT_TRUE(bundle);
    for (const tools::ZipEntry& e : entries) EXPECT_EQ(bundle->ReadEntry(e.name), e.bytes) << e.name;
    // Two entries of one name are refused, since a reader could not tell which is meant.
    EXPECT_THROW(tools::BuildZip({{"a", "1"}, {"a", "2"}}), std::runtime_error);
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

// The matcher as it was first written, by backtracking: the reference for what the patterns mean.
bool referenceGlob(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return path.empty();
    // This must be tested before the single star, which would otherwise take the first of the two
    // and stop at a slash.
    if (pattern.starts_with("**")) {
        std::string_view rest = pattern.substr(2);
        if (rest.starts_with("/") && referenceGlob(rest.substr(1), path)) return true;
        // The end is included, so the stars may take the whole rest of the path and leave an empty
        // view.
        for (size_t i = 0; i <= path.size(); ++i)
            if (referenceGlob(rest, path.substr(i))) return true;
        return false;
    }
    if (pattern.front() == '*') {
        for (size_t i = 0; i <= path.size(); ++i) {
            if (referenceGlob(pattern.substr(1), path.substr(i))) return true;
            // The check comes after the attempt, so the star can end just before a slash but not
            // pass it. For "*" against "a/b" it tries lengths 0 and 1, then gives up.
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    // An ordinary character or "?" needs something to match, and the lines below read the first
    // character of the path.
    if (path.empty()) return false;
    if (pattern.front() == '?') return path.front() != '/' && referenceGlob(pattern.substr(1), path.substr(1));
    return pattern.front() == path.front() && referenceGlob(pattern.substr(1), path.substr(1));
}

TEST(Glob, AgreesWithTheBacktrackingReferenceOnEveryShortPattern) {
    std::mt19937 rng(7);
    // Lengths run from 0 to the maximum, so empty patterns and empty paths are tried as well.
    auto word = [&](const char* alphabet, size_t maxLength) {
        std::string w(rng() % (maxLength + 1), ' ');
        for (char& c : w) c = alphabet[rng() % std::strlen(alphabet)];
        return w;
    };
    for (int i = 0; i < 200000; ++i) {
        // The pattern alphabet has no "b", so a "b" in the path can be matched by wildcards only.
        // At most 8 characters each keeps the recursive matcher quick enough for this many rounds.
        const std::string pattern = word("a/*?", 8), path = word("ab/", 8);
        ASSERT_EQ(tools::GlobMatch(pattern, path), referenceGlob(pattern, path)) << pattern << " " << path;
    }
}

TEST(Glob, ManyDoubleStarsStayCheap) {
    // Backtracking tries every way to share the path among the stars: (path length)^(stars) ways,
    // which would not end in the life of this test.
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "**";
    const std::string path = "Assets/" + std::string(2000, 'a') + "/y";
    // The last letter differs, so the match fails however the stars divide the path. This is the
    // costly case, as no early success ends the search.
    EXPECT_FALSE(tools::GlobMatch(pattern + "x", path));
    EXPECT_TRUE(tools::GlobMatch(pattern + "y", path));
    EXPECT_TRUE(tools::GlobMatch("Assets/" + pattern + "/**/y", path));
}

}  // namespace
}  // namespace tavimoor
