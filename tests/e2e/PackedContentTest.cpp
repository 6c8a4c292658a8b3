// Packed content as a game author meets it: packed again between runs on one data folder, damaged,
// holding binary assets and templates in bundles, and played on every platform kind.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

// The tests play small projects, each with its own Lua entry script, and judge them by exit status
// and logged lines. bundledMotd builds the project for the tests that need just one bundled text;
// the others write their own files. Project::Run packs before it plays, so the tests that depend
// on the exact state of the content folder, damaged or written by a watched run, call RunTavimoor
// with "run" instead. The status 3 below is what the host returns when the boot does not complete.
constexpr int kBootFailed = 3;

// Scrambled texts and prefixed bundles, as a shipped build stores them.
const char* kBuildJson = R"({"TextKey": "k", "BundlePrefixLength": 16})";

// A project whose entry module logs the text of a bundled asset, then quits.
Project bundledMotd(const std::string& name, const std::string& motd) {
    Project p(name);
    p.Write("build.json", kBuildJson);
    p.Write("bundles.json", R"({"ui.ab": ["Assets/UI/**"]})");
    p.Write("Assets/UI/Motd.txt", motd);
    // The text is loaded without pcall, so when it cannot be read the script fails before the
    // "motd:" line, and the absence of that line is meaningful.
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun()
    Host.Logger.Log("motd: " .. Host.ResourceManager.LoadText("Assets/UI/Motd.txt").text)
    Host.Application.Quit()
end
)");
    return p;
}

// XOR with a nonzero value always changes the byte, and doing it twice restores it. Reading moves
// the position on by one, so seekp goes back before the write; the seek is also required between
// reading and writing on one fstream. With an offset past the end the read fails and the file
// stays as it was.
void flipByte(const std::filesystem::path& file, std::streamoff at) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = static_cast<char>(f.get() ^ 0x5A);
    f.seekp(at);
    f.put(c);
}

TEST(PackedContent, PackingAgainPlaysTheNewContentOnTheOldDataFolder) {
    Project p = bundledMotd("packed_repack", "first");
    const std::vector<std::string> run = {"--dt", "0.02", "--frames", "20"};
    Result first = p.Run(run);
    ASSERT_TRUE(first.Has("Log: motd: first")) << first.Text();

    // The edit-pack-run loop: same version strings, same data folder, new bundles.
    p.Write("Assets/UI/Motd.txt", "second");
    // Run packs the changed source, while p.data still holds what the first run left there.
    Result second = p.Run(run);
    EXPECT_EQ(second.status, 0) << second.Text();
    EXPECT_TRUE(second.Has("Log: motd: second")) << second.Text();
    // Checking the new ui.ab against values kept from the first run would show up as this
    // mismatch.
    EXPECT_FALSE(second.Text().find("CRC Mismatch") != std::string::npos) << second.Text();

    // Unchanged content keeps its local manifest.
    Result third = p.Run(run);
    // The prefix shows that the third run read the manifest in the data folder, so the check for
    // "second" covers that path too.
    EXPECT_TRUE(third.HasPrefix("Log: GetVersionInfo persistentDataPath:")) << third.Text();
    EXPECT_TRUE(third.Has("Log: motd: second")) << third.Text();
}

TEST(PackedContent, ABootWhoseBundlesDoNotOpenEndsWithStatus3) {
    // Both entries are bundle files in content/data; the first simply has no extension.
    const std::vector<std::string> damaged = {"AssetBundles", "abnameinfo.ab"};
    for (const std::string& bundle : damaged) {
        // The status has to be 3 with and without the option, so a failed boot does not depend on
        // --fail-on-error.
        for (const bool failOnError : {false, true}) {
            SCOPED_TRACE(bundle + (failOnError ? " --fail-on-error" : ""));
            Project p = bundledMotd("packed_damaged", "hello");
            // Packing anew for each case gives flipByte an undamaged file; a second flip of the
            // same byte would undo the first.
            ASSERT_EQ(p.Pack().status, 0);
            flipByte(p.content / "data" / bundle, 40);
            // Project::Run would pack again and overwrite the damaged bundle, so the arguments are
            // spelled out here.
            std::vector<std::string> args = {"run", "--content", p.content.string(), "--data", p.data.string(),
                                             "--dt", "0.02", "--frames", "200000"};
            if (failOnError) args.push_back("--fail-on-error");
            Result r = RunTavimoor(args);
            EXPECT_EQ(r.status, kBootFailed) << r.Text();
            EXPECT_TRUE(r.HasPrefix("Exception: GameMain: the content cannot be loaded (bundles that did not open: " + bundle))
                << r.Text();
            EXPECT_FALSE(r.HasPrefix("Log: motd:")) << "the scripts never start\n" << r.Text();
        }
    }
}

// A schema as `protoc --descriptor_set_out` writes it: message probe.Probe { int32 id = 1; string name = 2; }.
std::string probeSchema() {
    // The descriptor is built in memory, so the test needs neither protoc nor a checked-in binary
    // file.
    google::protobuf::FileDescriptorSet set;
    google::protobuf::FileDescriptorProto* file = set.add_file();
    file->set_name("probe.proto");
    file->set_package("probe");
    file->set_syntax("proto3");
    google::protobuf::DescriptorProto* message = file->add_message_type();
    message->set_name("Probe");
    const auto addField = [&](const char* name, int number, google::protobuf::FieldDescriptorProto::Type type) {
        google::protobuf::FieldDescriptorProto* field = message->add_field();
        field->set_name(name);
        field->set_number(number);
        field->set_type(type);
        field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    };
    addField("id", 1, google::protobuf::FieldDescriptorProto::TYPE_INT32);
    addField("name", 2, google::protobuf::FieldDescriptorProto::TYPE_STRING);
    // The result is binary and may hold zero bytes, so it has to travel as a std::string with its
    // length, not as a C string.
    return set.SerializeAsString();
}

// Scripts, a bundled text and .bytes schemas (a packaged resource and a bundled one), read back
// as stored: texts unscrambled, everything else as it is.
TEST(PackedContent, EveryPlatformKindPlaysPackedContentAndGetsBytesAsStored) {
    const std::string schema = probeSchema();
    // The script logs #bytes, so comparing it with this size catches bytes added, dropped or cut
    // at a zero.
    const std::string size = std::to_string(schema.size());
    for (const char* kind : {"android", "ios", "windows-player", "editor-windows", "editor-macos", "other"}) {
        SCOPED_TRACE(kind);
        Project p("packed_kinds");
        p.Write("build.json", kBuildJson);
        p.Write("bundles.json", R"({"ui.ab": ["Assets/UI/**"]})");
        p.Write("Assets/UI/Motd.txt", "hello");
        p.Write("Assets/Schema/probe.bytes", schema);
        p.Write("Assets/UI/probe.bytes", schema);
        // Loading the schema and then encoding and decoding {id = 7, name = "cat"} proves the
        // bytes are usable, not just of the right length. A good line ends in "true cat"; when
        // pb.load fails, the name is not decoded at all.
        p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
local pb = require("pb")
LuaMain = {}
function LuaMain.InitAndRun()
    Host.Logger.Log("motd: " .. Host.ResourceManager.LoadText("Assets/UI/Motd.txt").text)
    for _, path in ipairs({"Assets/Schema/probe.bytes", "Assets/UI/probe.bytes"}) do
        local bytes = Host.ResourceManager.LoadText(path).bytes
        local loaded = pb.load(bytes)
        local name = loaded and pb.decode("probe.Probe", pb.encode("probe.Probe", {id = 7, name = "cat"})).name
        Host.Logger.Log(path .. " " .. #bytes .. " " .. tostring(loaded) .. " " .. tostring(name))
    end
    Host.Application.Quit()
end
)");
        Result r = p.Run({"--dt", "0.02", "--frames", "20", "--platform", kind});
        EXPECT_EQ(r.status, 0) << r.Text();
        EXPECT_TRUE(r.Has("Log: motd: hello")) << r.Text();
        EXPECT_TRUE(r.Has("Log: Assets/Schema/probe.bytes " + size + " true cat")) << r.Text();
        EXPECT_TRUE(r.Has("Log: Assets/UI/probe.bytes " + size + " true cat")) << r.Text();
    }
}

TEST(PackedContent, AfterAWatchedRunTheContentPlaysAsWrittenUntilPackedAgain) {
    Project p = bundledMotd("packed_after_watch", "hello");
    // This helper plays the content folder as it stands, without packing, so each run sees exactly
    // what the step before it left.
    const auto run = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02",
                                         "--frames", "20"};
        args.insert(args.end(), options.begin(), options.end());
        return RunTavimoor(args);
    };
    // The watched run writes every asset plain, as the editor kinds read their project.
    Result watched = run({"--platform", "other", "--watch", p.src.string()});
    ASSERT_TRUE(watched.Has("Log: motd: hello")) << watched.Text();
    // Without --watch this run depends entirely on the plain files the watched run wrote, although
    // build.json asks for scrambled texts and prefixed bundles.
    Result plain = run({"--platform", "other"});
    EXPECT_EQ(plain.status, 0) << plain.Text();
    EXPECT_TRUE(plain.Has("Log: motd: hello")) << plain.Text();

    // Packing replaces the plain files with the stored form, which both kinds below then have to
    // read.
    ASSERT_EQ(p.Pack().status, 0);
    for (const char* kind : {"other", "android"}) {
        Result packed = run({"--platform", kind});
        EXPECT_EQ(packed.status, 0) << kind << "\n" << packed.Text();
        EXPECT_TRUE(packed.Has("Log: motd: hello")) << kind << "\n" << packed.Text();
    }
}

// The header of a 64 × 32 PNG: all the host reads of a sprite.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0", 24) + std::string(20, '\0');

TEST(PackedContent, TemplatesFindTheirAssetsInBundlesAndABundledUiRootIsUsed) {
    Project p("packed_templates");
    p.Write("build.json", kBuildJson);
    p.Write("bundles.json", R"({"ui.ab": ["Assets/UI/**"]})");
    // The 24 header bytes are the signature (8), the chunk length (4), "IHDR" (4), the width (4)
    // and the height (4). Width 0x40 is 64 and height 0x20 is 32, hence the "64x32" expected
    // below.
    p.Write("Assets/UI/coin.png", kPng);
    const std::string cell = R"({"transform": {"rect": true}, "components": [{"type": "UIBase"},
        {"type": "Image", "fields": {"sprite": {"asset": "Assets/UI/coin.png"}}}]})";
    p.Write("Assets/UI/Coin.prefab", cell);       // in the sprite's bundle
    p.Write("Assets/Cells/Coin.prefab", cell);    // a packaged resource naming a bundled sprite
    // The name differs from anything the script sets, so "root BundledRoot" proves that this
    // template became the UI root.
    p.Write("Assets/UI/UIRoot.prefab", R"({"name": "BundledRoot", "components": [{"type": "UIManager"}]})");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun()
    local ui = Host.UIManager.Instance
    Host.Logger.Log("root " .. ui.gameObject.name)
    for _, path in ipairs({"Assets/UI/Coin.prefab", "Assets/Cells/Coin.prefab"}) do
        ui:RegisterCell(path, path)
        local sprite = ui:CreateCell(path).gameObject:GetComponent("Image").sprite
        Host.Logger.Log(path .. " " .. (sprite and ("%dx%d"):format(sprite.width, sprite.height) or "no sprite"))
    end
    Host.Application.Quit()
end
)");
    Result r = p.Run({"--dt", "0.02", "--frames", "20"});
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.Has("Log: root BundledRoot")) << r.Text();
    EXPECT_TRUE(r.Has("Log: Assets/UI/Coin.prefab 64x32")) << r.Text();
    EXPECT_TRUE(r.Has("Log: Assets/Cells/Coin.prefab 64x32")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Warning: template: asset not found")) << r.Text();

    // A root without a UIManager: the boot does not complete.
    p.Write("Assets/UI/UIRoot.prefab", R"({"name": "BundledRoot", "components": [{"type": "Image"}]})");
    Result broken = p.Run({"--dt", "0.02", "--frames", "200000"});
    // The frame limit is far away, so the run has to end by itself with the boot status.
    EXPECT_EQ(broken.status, kBootFailed) << broken.Text();
    EXPECT_TRUE(broken.HasPrefix("Exception: the UI root template Assets/UI/UIRoot.prefab has no UIManager")) << broken.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
