// The development tools of `tavimoor run`: --watch, --console and --profile, on real runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// LuaMain says which version of park.Gate it started with; every frame it answers a file "ping"
// in the data folder with "pong <version>", and quits on a file "quit".
const char* kWatchedMain = R"(
local Gate = require("park.Gate")
LuaMain = {}
function LuaMain.InitAndRun() Host.Logger.Log("started " .. Gate.version) end
function LuaMain.Update()
    local F = Host.FileHelper
    if F.HasFile("ping") then
        F.DeleteFile("ping")
        Host.Logger.Log("pong " .. Gate.version)
    end
    if F.HasFile("quit") then Host.Application.Quit() end
end
)";

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(Watch, AnEditedModuleRunsAndABrokenOneLeavesTheRunningScripts) {
    Project p("watch");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kWatchedMain);
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'one' }");
    fs::create_directories(p.data);
    // No pack beforehand: --watch packs the tree into the content folder itself.
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--platform",
                 "other", "--watch", p.src.string()});
    int at = run.WaitForLine("Log: started one");
    ASSERT_GE(at, 0) << run.Text();

    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'two' }");
    at = run.WaitForLine("Log: started two", at);
    ASSERT_GE(at, 0) << "the edit is packed and the scripts restart\n" << run.Text();
    EXPECT_GE(run.WaitForLine("Log: watch: ", 0), 0);

    // A module that does not compile: nothing restarts, the running scripts answer.
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = ");
    at = run.WaitForLine("Error: watch: Assets/LuaScript/park.Gate.lua.txt:1:", at);
    ASSERT_GE(at, 0) << run.Text();
    touch(p.data / "ping");
    at = run.WaitForLine("Log: pong two", at);
    ASSERT_GE(at, 0) << run.Text();

    // One that compiles but fails when it runs: the new environment is dropped, the old one goes on.
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "error('the gate is stuck')");
    at = run.WaitForLine("Error: LuaManager.InitAndRun: the new scripts did not start", at);
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_NE(run.lines()[static_cast<size_t>(at)].find("the gate is stuck"), std::string::npos);
    touch(p.data / "ping");
    at = run.WaitForLine("Log: pong two", at);
    ASSERT_GE(at, 0) << run.Text();

    // Fixed again: the next version starts.
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'three' }");
    ASSERT_GE(run.WaitForLine("Log: started three", at), 0) << run.Text();
    touch(p.data / "quit");
    Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << r.Text();
}

TEST(Watch, ABootThatFailsWaitsForTheFix) {
    Project p("watch_boot");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kWatchedMain);
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "error('not yet')");
    fs::create_directories(p.data);
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--platform",
                 "editor-macos", "--watch", p.src.string()});
    int at = run.WaitForLine("Exception: ");
    ASSERT_GE(at, 0) << run.Text();
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'fixed' }");
    ASSERT_GE(run.WaitForLine("Log: started fixed", at), 0) << run.Text();
    touch(p.data / "quit");
    Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << "the boot completed in the end\n" << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
