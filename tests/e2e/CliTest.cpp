/*
 * Runs the tavimoor command line and judges it from outside: by exit status, by standard output
 * (out), by the lines of standard error (lines) and by what is left on disk. Tests that need files
 * build a Project, write sources into it, pack them into its content folder and then run that
 * content against a data folder. The order matters, because a run is given packed content, and
 * because the refusal checks take an absent data folder as proof that nothing was written. Good
 * starts are covered by the usage texts, the key printing and a game made by the new command.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// Every bad start ends with one line on standard error, a non-zero status, and an untouched data folder.
void expectOneLineFailure(const Result& r, const std::string& mentions, const fs::path& data) {
    // A plain EXPECT, so a wrong status still lets the message and the folder be checked. The line
    // count below is an ASSERT because lines[0] is read next; it leaves only this helper, and the
    // calling test goes on.
    EXPECT_NE(r.status, 0) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    EXPECT_NE(r.lines[0].find(mentions), std::string::npos) << r.lines[0];
    // Holds only if the caller has not made the folder itself. Where one Project serves many
    // cases, a single case that creates it makes the later ones fail here too.
    EXPECT_FALSE(fs::exists(data)) << "data folder was created";
}

TEST(Cli, BadWordsAreRefusedWithOneLine) {
    Project p("cli_words");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    // The content must be good before the bad words are tried, so that a refusal can only come
    // from the words.
    ASSERT_EQ(p.Pack().status, 0);
    const std::string content = p.content.string(), data = p.data.string();
    // Each pair is the words and a text the one error line must contain: the option where its
    // value is missing or out of range, or the offending value itself, as with xbox. 70000 is
    // refused as a port because TCP ports end at 65535. The last two cases tell a key file that
    // cannot be read from one that can be read but holds no key.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"fly"}, "fly"},
        {{"run"}, "--content"},
        {{"run", "--content", content, "--data", data, "--speed", "2"}, "--speed"},
        {{"run", "--content", content, "--data", data, "--frames", "-1"}, "--frames"},
        {{"run", "--content", content, "--data", data, "--frames", "ten"}, "--frames"},
        {{"run", "--content", content, "--data", data, "--dt", "0"}, "--dt"},
        {{"run", "--content", content, "--data", data, "--dt"}, "--dt"},
        {{"run", "--content", content, "--data", data, "--platform", "xbox"}, "xbox"},
        {{"run", "--content", content, "--data", data, "--language", "klingon"}, "klingon"},
        {{"run", "--content", content, "--data", data, "--safe-area", "1,2,3"}, "--safe-area"},
        {{"run", "--content", content, "--data", data, "--screen", "0,100"}, "--screen"},
        {{"pack", p.src.string()}, "SRC and OUT"},
        {{"pack", p.src.string(), (p.root / "out").string(), "--fast"}, "--fast"},
        {{"run", "--content", content, "--data", data, "--profile-lua"}, "--profile"},
        {{"run", "--content", content, "--data", data, "--profile", (p.root / "no" / "such" / "t.json").string()}, "--profile"},
        {{"run", "--content", content, "--data", data, "--watch", p.src.string()}, "--watch"},
        {{"run", "--content", content, "--data", data, "--watch-restart"}, "--watch-restart"},
        {{"run", "--content", content, "--data", data, "--console", "70000"}, "70000"},
        {{"new"}, "folder"},
        {{"new", "a", "b"}, "folder"},
        {{"help", "fly"}, "fly"},
        {{"surface", "--markdown"}, "--markdown"},
        {{"surface", "--annotations"}, "--annotations"},
        {{"public-key"}, "key file"},
        {{"public-key", (p.root / "no-key.pem").string()}, "public-key: cannot read the signing key"},
        {{"public-key", (p.src / "Assets/LuaScript/LuaMain.lua.txt").string()}, "no Ed25519 private key"},
    };
    for (const auto& [args, mentions] : cases) {
        // The checks sit in a shared helper, so a failure would show the same source line for each
        // case; the trace adds the words that were tried.
        SCOPED_TRACE(testing::PrintToString(args));
        expectOneLineFailure(RunTavimoor(args), mentions, p.data);
    }
}

// The usage: every command lists its options, one line each, on standard output; without any
// words it is an error and goes to standard error.
TEST(Cli, HelpListsEveryOption) {
    // Help wins over the rest of the words: the second case asks for it after --content x and
    // still expects status 0 and the usage, not a run.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"run", "--help"}, {"--content DIR", "--dt SECONDS", "--fail-on-error", "--watch SRC", "--console [PORT]",
                             "--profile FILE.json", "--profile-lua", "exit status"}},
        {{"run", "--content", "x", "-h"}, {"--frames N"}},
        {{"pack", "--help"}, {"--clean", "--sign-key FILE"}},
        {{"new", "--help"}, {"DIR"}},
        {{"surface", "--help"}, {"usage: tavimoor surface"}},
        {{"public-key", "--help"}, {"usage: tavimoor public-key FILE"}},
        {{"help"}, {"run --content DIR", "pack SRC OUT", "new DIR", "surface", "public-key FILE", "--sign-key FILE", "--profile-lua"}},
        {{"--help"}, {"run --content DIR"}},
        {{"help", "pack"}, {"--clean"}},
    };
    for (const auto& [args, mentions] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        Result r = RunTavimoor(args);
        EXPECT_EQ(r.status, 0);
        // Asked-for help leaves standard error empty, so the texts are looked for in out.
        EXPECT_TRUE(r.lines.empty()) << r.Text();
        for (const auto& m : mentions) EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
    }
    Result bare = RunTavimoor({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.out.empty());
    EXPECT_TRUE(bare.HasPrefix("usage: tavimoor COMMAND")) << bare.Text();
    // Two prefixes that no single line could both start with, so this shows the bare usage
    // reaching down to the options, not just its first line.
    EXPECT_TRUE(bare.HasPrefix("  --profile FILE.json")) << bare.Text();
}

// The printed key is the HotUpdatePublicKey that pack --sign-key takes as matching its key.
TEST(Cli, PublicKeyPrintsTheValueOfHotUpdatePublicKey) {
    Project p("cli_public_key");
    const fs::path key = p.root / "key.pem";
    // Needs the openssl tool on the machine. Without the key file nothing below means anything,
    // hence the ASSERT.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    Result printed = RunTavimoor({"public-key", key.string()});
    ASSERT_EQ(printed.status, 0) << printed.Text();
    EXPECT_TRUE(printed.lines.empty()) << printed.Text();
    // 64 hex digits for the 32 bytes of an Ed25519 public key, plus one closing character. The
    // next check finds the first character that is not a lowercase hex digit at index 64, so the
    // digits fill 0 to 63.
    ASSERT_EQ(printed.out.size(), 65u) << printed.out;
    EXPECT_EQ(printed.out.find_first_not_of("0123456789abcdef"), 64u) << printed.out;
    const std::string hex = printed.out.substr(0, 64);

    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    p.Write("build.json", R"({"HotUpdatePublicKey": ")" + hex + "\"}");
    Result packed = RunTavimoor({"pack", p.src.string(), p.content.string(), "--sign-key", key.string()});
    EXPECT_EQ(packed.status, 0) << packed.Text();
    std::string other = hex;
    // A leading 0 becomes 1 and anything else becomes 0, so the value always differs yet stays 64
    // hex digits. Only the mismatch with the signing key is then left as a reason to refuse.
    other[0] = other[0] == '0' ? '1' : '0';
    p.Write("build.json", R"({"HotUpdatePublicKey": ")" + other + "\"}");
    // Same words as the pack that succeeded; only build.json has changed in between.
    Result refused = RunTavimoor({"pack", p.src.string(), p.content.string(), "--sign-key", key.string()});
    EXPECT_NE(refused.status, 0) << "a key that is not the printed one does not match\n" << refused.Text();
}

// Takes the template through its whole life: new writes the folder, pack turns it into content,
// run plays it, and a second new on the same folder must be refused.
TEST(Cli, NewWritesAGameThatPacksAndPlays) {
    Project p("cli_new");
    const fs::path game = p.root / "game";
    Result made = RunTavimoor({"new", game.string()});
    ASSERT_EQ(made.status, 0) << made.Text();
    EXPECT_TRUE(made.lines.empty()) << made.Text();
    Result packed = RunTavimoor({"pack", game.string(), p.content.string()});
    ASSERT_EQ(packed.status, 0) << packed.Text();
    EXPECT_TRUE(fs::is_regular_file(p.content / "data" / "ui.ab")) << "the template's bundle";
    // 20 frames of 0.02 seconds make 0.4 seconds of game time. The language is given because the
    // expected lines are English.
    Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02",
                            "--frames", "20", "--language", "english", "--fail-on-error"});
    EXPECT_EQ(r.status, 0) << r.Text();
    for (const char* line : {"Log: Welcome to the cat park", "Log: Mochi likes fish", "Log: Tofu likes chicken",
                             "Log: The park opens at dawn.", "Log: Goodbye (19 frames)"})
        EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Text();

    // build.json holds every build setting the host reads.
    std::ifstream in(game / "build.json");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The keys are searched for with their quotes, since a bare Version would also be found inside
    // ApplicationVersion. The text is not parsed, so this shows that a key is present, not what it
    // holds.
    for (const char* key : {"HotUpdateURL", "bUseEditorHotUpdateTest", "Version", "TextKey", "BundlePrefixLength",
                            "ApplicationVersion", "AdmobUnitId", "AudienceNetworkPlacementId", "AppsFlyerDevKey",
                            "HotUpdatePublicKey", "NetDispatchMaxMessagesPerFrame", "NetDispatchMaxMillisecondsPerFrame",
                            "NetReceiveQueueMaxMessages", "NetReceiveQueueMaxMB", "ScriptMemoryLimitMB", "LogFilesKept", "Revision",
                            "AllowUnsignedHotUpdate", "HotUpdateMinBytesPerSecond", "HotUpdateMinRateSeconds",
                            "HotUpdateDeadlineSeconds", "HotUpdateMaxConnectionsPerHost", "PhysicsMaxContacts"})
        EXPECT_NE(settings.find(std::string("\"") + key + "\""), std::string::npos) << key;

    // A folder with something in it is left alone.
    Result again = RunTavimoor({"new", game.string()});
    EXPECT_EQ(again.status, 2);
    ASSERT_EQ(again.lines.size(), 1u) << again.Text();
    EXPECT_NE(again.lines[0].find("not empty"), std::string::npos) << again.lines[0];
}

// Goes from no folder, to an empty one, to a packed one with a broken build.json, so each run gets
// further before it is refused. The data folder must still be absent after each.
TEST(Cli, MissingContentOrBadBuildSettingsStopBeforeAnythingIsWritten) {
    Project p("cli_content");
    expectOneLineFailure(RunTavimoor({"run", "--content", (p.root / "nowhere").string(), "--data", p.data.string()}),
                         "nowhere", p.data);

    // A folder that is not a content directory.
    fs::create_directories(p.root / "empty");
    expectOneLineFailure(RunTavimoor({"run", "--content", (p.root / "empty").string(), "--data", p.data.string()}),
                         "resources", p.data);

    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    ASSERT_EQ(p.Pack().status, 0);
    // Cuts the JSON off after the colon. The stream is a temporary, so the file is written and
    // closed before the run on the next line starts.
    std::ofstream(p.content / "build.json") << "{ \"Version\": ";
    expectOneLineFailure(RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string()}), "build.json",
                         p.data);

    // pack refuses a malformed build.json too, and writes nothing.
    p.Write("build.json", "{\"TextKey\": 5}");
    // A fresh folder, because the content folder already exists from the pack above. It is handed
    // to the helper in place of the data folder, so the check there proves that pack created no
    // output.
    const fs::path out = p.root / "packed";
    expectOneLineFailure(RunTavimoor({"pack", p.src.string(), out.string()}), "TextKey", out);
}

// A content path that cannot be opened as a folder: a file in its place, and, where permissions
// apply (not for root), a folder nobody may read.
TEST(Cli, ContentThatCannotBeOpenedIsRefused) {
    Project p("cli_unreadable");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    ASSERT_EQ(p.Pack().status, 0);
    const fs::path file = p.root / "content-file";
    std::ofstream(file) << "not a folder";
    expectOneLineFailure(RunTavimoor({"run", "--content", file.string(), "--data", p.data.string()}), file.string(), p.data);

    // Root is not held back by permission bits, so the second half would find the folder readable.
    if (geteuid() == 0) return;
    fs::permissions(p.content, fs::perms::none);
    Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string()});
    // Given back before the checks, so the folder is usable again whatever they find.
    fs::permissions(p.content, fs::perms::owner_all);
    expectOneLineFailure(r, p.content.string(), p.data);
}

// A data directory that cannot be written is one fatal line and a non-zero status, before any
// frame: a file in its place, and, where permissions apply (not for root), a read-only folder.
TEST(Cli, ADataDirectoryThatCannotBeWrittenIsFatal) {
    Project p("cli_readonly_data");
    // The script logs a line when it starts, so a run that got as far as the scripts would break
    // the count of one line below.
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() Host.Logger.Log('ran') end }");
    ASSERT_EQ(p.Pack().status, 0);
    const fs::path file = p.root / "data-file";
    std::ofstream(file) << "not a folder";
    Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", file.string(), "--frames", "3"});
    // The shared helper does not fit here: it wants the data path to be absent, and this test puts
    // something there on purpose.
    EXPECT_EQ(r.status, 2) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    // rfind with start 0 can only match at the very beginning, so the line must start with this
    // text, not merely contain it.
    EXPECT_EQ(r.lines[0].rfind("tavimoor: data directory " + file.string(), 0), 0u) << r.lines[0];

    if (geteuid() == 0) return;
    fs::create_directories(p.data);
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it.
    fs::permissions(p.data, fs::perms::owner_read | fs::perms::owner_exec);
    r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string(), "--frames", "3"});
    // Must come before the ASSERT below, which would leave the test at once with the folder still
    // read-only.
    fs::permissions(p.data, fs::perms::owner_all);
    EXPECT_EQ(r.status, 2) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    EXPECT_NE(r.lines[0].find("cannot be written"), std::string::npos) << r.lines[0];
}

}  // namespace
}  // namespace tavimoor::e2e
