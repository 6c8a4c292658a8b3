#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// Every bad start ends with one line on standard error, a non-zero status, and an untouched data folder.
void expectOneLineFailure(const Result& r, const std::string& mentions, const fs::path& data) {
    EXPECT_NE(r.status, 0) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    EXPECT_NE(r.lines[0].find(mentions), std::string::npos) << r.lines[0];
    EXPECT_FALSE(fs::exists(data)) << "data folder was created";
}

TEST(Cli, BadWordsAreRefusedWithOneLine) {
    Project p("cli_words");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    ASSERT_EQ(p.Pack().status, 0);
    const std::string content = p.content.string(), data = p.data.string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "command"},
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
    };
    for (const auto& [args, mentions] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        expectOneLineFailure(RunTavimoor(args), mentions, p.data);
    }
}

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
    std::ofstream(p.content / "build.json") << "{ \"Version\": ";
    expectOneLineFailure(RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string()}), "build.json",
                         p.data);

    // pack refuses a malformed build.json too, and writes nothing.
    p.Write("build.json", "{\"TextKey\": 5}");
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

    if (geteuid() == 0) return;
    fs::permissions(p.content, fs::perms::none);
    Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string()});
    fs::permissions(p.content, fs::perms::owner_all);
    expectOneLineFailure(r, p.content.string(), p.data);
}

// A data directory that cannot be written is one fatal line and a non-zero status, before any
// frame: a file in its place, and, where permissions apply (not for root), a read-only folder.
TEST(Cli, ADataDirectoryThatCannotBeWrittenIsFatal) {
    Project p("cli_readonly_data");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() Host.Logger.Log('ran') end }");
    ASSERT_EQ(p.Pack().status, 0);
    const fs::path file = p.root / "data-file";
    std::ofstream(file) << "not a folder";
    Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", file.string(), "--frames", "3"});
    EXPECT_EQ(r.status, 2) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    EXPECT_EQ(r.lines[0].rfind("tavimoor: data directory " + file.string(), 0), 0u) << r.lines[0];

    if (geteuid() == 0) return;
    fs::create_directories(p.data);
    fs::permissions(p.data, fs::perms::owner_read | fs::perms::owner_exec);
    r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string(), "--frames", "3"});
    fs::permissions(p.data, fs::perms::owner_all);
    EXPECT_EQ(r.status, 2) << r.Text();
    ASSERT_EQ(r.lines.size(), 1u) << r.Text();
    EXPECT_NE(r.lines[0].find("cannot be written"), std::string::npos) << r.lines[0];
}

}  // namespace
}  // namespace tavimoor::e2e
