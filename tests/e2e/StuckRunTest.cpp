// Runs whose scripts do not come back: a call past ScriptCallTimeoutSeconds is stopped with a
// script error and the game goes on; SIGTERM and SIGINT end the run soon whatever the scripts or
// the frame are doing. Every run is bounded by the test, so a fault fails instead of hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// Far longer than a run that ends as it should takes, far shorter than one that hangs.
constexpr double kGuardSeconds = 20;

bool mentions(const Result& r, const std::string& prefix, const std::string& text) {
    for (const auto& line : r.lines)
        if (line.rfind(prefix, 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

// The script logs "stuck" at frame 3 and then runs `stuck`; its shutdown logs "shutdown" and runs `shutdown`.
std::string stuckGame(const std::string& stuck, const std::string& shutdown = "") {
    return R"(
LuaMain = {}
function LuaMain.InitAndRun() end
function LuaMain.Update()
    local n = Host.Time.frameCount
    if n == 3 then Host.Logger.Log("stuck") )" + stuck + R"( end
    if n == 6 then Host.Logger.Log("frame 6") Host.Application.Quit(5) end
end
function LuaMain.OnShutdown() Host.Logger.Log("shutdown") )" + shutdown + R"( end
)";
}

Running start(const Project& p, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Running(args);
}

TEST(StuckRun, ACallPastItsTimeIsStoppedAndTheGameGoesOn) {
    struct Case {
        const char* name;
        const char* stuck;
        const char* mentions;  // where the error points
    };
    const std::vector<Case> cases = {
        {"an endless loop", "while true do end", "LuaMain.lua.txt:6:"},
        {"a loop that catches the error", "while true do pcall(function() while true do end end) end", "LuaMain.lua.txt:6:"},
        {"a loop in a coroutine", "coroutine.wrap(function() while true do end end)()", "LuaMain.lua.txt:6:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p("stuck_timeout");
        p.Write("Assets/LuaScript/LuaMain.lua.txt", stuckGame(c.stuck));
        p.Write("build.json", R"({"ScriptCallTimeoutSeconds": 1})");
        ASSERT_EQ(p.Pack().status, 0);
        Running run = start(p);
        const Result r = run.WaitAtMost(kGuardSeconds);
        EXPECT_EQ(r.status, 5) << r.Text();
        EXPECT_TRUE(r.Has("Log: frame 6")) << "later frames ran\n" << r.Text();
        EXPECT_TRUE(mentions(r, "Exception: LuaMain.Update: ", "script call LuaMain.Update ran longer than 1 s")) << r.Text();
        EXPECT_TRUE(mentions(r, "Exception: LuaMain.Update: ", "stack traceback:")) << r.Text();
        EXPECT_TRUE(mentions(r, "Exception: LuaMain.Update: ", c.mentions)) << r.Text();
    }
}

TEST(StuckRun, ALoopTypedIntoTheConsoleIsStopped) {
    Project p("stuck_console");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    p.Write("build.json", R"({"ScriptCallTimeoutSeconds": 1})");
    ASSERT_EQ(p.Pack().status, 0);
    const fs::path input = p.root / "console.txt";
    std::ofstream(input) << "while true do end\nHost.Logger.Log(6 * 7)\nHost.Application.Quit(6)\n";
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--console"}, "",
                input.string());
    const Result r = run.WaitAtMost(kGuardSeconds);
    EXPECT_EQ(r.status, 6) << r.Text();
    EXPECT_TRUE(r.Has("Log: 42")) << "the next line ran\n" << r.Text();
}

TEST(StuckRun, ASignalEndsTheRunWhateverTheScriptsDo) {
    struct Case {
        const char* name;
        const char* stuck;
        const char* shutdown;
        int signal;
        bool shutdownRan;
        const char* why;  // the line that says what stopped
    };
    const std::vector<Case> cases = {
        {"an endless loop, SIGTERM", "while true do end", "", SIGTERM, true,
         "Exception: LuaMain.Update: Assets/LuaScript/LuaMain.lua.txt:6: script call LuaMain.Update was stopped: the run is ending (SIGTERM)"},
        {"an endless loop, SIGINT", "while true do end", "", SIGINT, true, "Exception: LuaMain.Update: "},
        {"a loop that catches the error", "while true do pcall(function() while true do end end) end", "", SIGTERM, true,
         "Exception: LuaMain.Update: "},
        {"a shutdown that loops too", "while true do end", "while true do end", SIGTERM, true, "Exception: LuaMain.OnShutdown: "},
        // No Lua instruction runs while the pattern is matched: the run is ended from outside.
        {"a long C function", "local s = ('a'):rep(30000) s:find('.-.-.-.-b')", "", SIGTERM, false,
         "Error: the run did not end within a second of its stop signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p("stuck_signal");
        p.Write("Assets/LuaScript/LuaMain.lua.txt", stuckGame(c.stuck, c.shutdown));
        p.Write("build.json", R"({"ScriptCallTimeoutSeconds": 0})");
        ASSERT_EQ(p.Pack().status, 0);
        Running run = start(p);
        ASSERT_GE(run.WaitForLine("Log: stuck"), 0) << run.Text();
        // Well inside what follows the line (the C function runs for minutes).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.Signal(c.signal);
        const Result r = run.WaitAtMost(kGuardSeconds);
        EXPECT_EQ(r.status, 128 + c.signal) << r.Text();
        EXPECT_EQ(r.Has("Log: shutdown"), c.shutdownRan) << r.Text();
        EXPECT_TRUE(r.HasPrefix(c.why)) << r.Text();
        EXPECT_FALSE(r.Has("Log: frame 6")) << r.Text();
    }
}

TEST(StuckRun, AFrameThatSavesThousandsOfPicturesEndsAtASignal) {
    Project p("stuck_pictures");
    p.Write("Assets/LuaScript/LuaMain.lua.txt",
            stuckGame("for i = 1, 3000 do Host.Screen.Capture('shots/' .. i .. '.png') end"));
    ASSERT_EQ(p.Pack().status, 0);
    Running run = start(p, {"--screen", "360,640"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(p.data / "shots" / "1.png") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(p.data / "shots" / "1.png")) << run.Text();
    run.Signal(SIGTERM);
    const Result r = run.WaitAtMost(kGuardSeconds);
    EXPECT_EQ(r.status, 143) << r.Text();
    EXPECT_TRUE(r.HasPrefix("Warning: Screen.Capture: the run is ending; ")) << r.Text();
    EXPECT_FALSE(fs::exists(p.data / "shots" / "3000.png"));
}

}  // namespace
}  // namespace tavimoor::e2e
