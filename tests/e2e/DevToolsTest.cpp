// The development tools of `tavimoor run`: --watch, --console and --profile, on real runs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The temporary stream is destroyed at the end of the statement, so the file is closed by the time
// this returns. The scripts test only whether the file exists; its content plays no part.
void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(Watch, AnEditedModuleRunsAndABrokenOneLeavesTheRunningScripts) {
    Project p("watch");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kWatchedMain);
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'one' }");
    fs::create_directories(p.data);
    // No pack beforehand: --watch packs the tree into the content folder itself.
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--platform",
                 "other", "--watch", p.src.string(), "--watch-restart"});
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

// ExitStatusTest.cpp expects status 3 from a plain run whose scripts raise while loading. With
// --watch the process must stay alive after the exception and boot once the module is repaired.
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
    // InitAndRun logs this line, and it can run only after `require` has returned the repaired
    // module.
    ASSERT_GE(run.WaitForLine("Log: started fixed", at), 0) << run.Text();
    touch(p.data / "quit");
    Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << "the boot completed in the end\n" << r.Text();
}

// A game whose coins live in park.Purse while park.Earn adds to them every frame. Earn keeps a
// count in its own table, one in an upvalue table it asks to keep and one in an upvalue table it
// does not; on a file "ping" LuaMain reports them and the table Prices.txt as the host reads it.
const char* kEarningMain = R"(
local Earn = require("park.Earn")
require("CfgTextLanguage")
LuaMain = {}
function LuaMain.InitAndRun()
    Host.LuaManager.Instance:AfterInitAllCode()
    Host.Logger.Log("started")
end
function LuaMain.Update()
    local working = type(Earn) == "table"
    if working then Earn.Tick() end
    local F = Host.FileHelper
    if F.HasFile("ping") then
        F.DeleteFile("ping")
        local reader = Host.ConfigReader()
        reader:ReadConfig("Assets/RawResources/Config/Prices.txt")
        Host.Logger.Log("pong " .. (working and Earn.Report() or tostring(Earn)) .. " price " .. reader:GetCell(1, 1) ..
            " time " .. Host.Helper.TimeShow1(90000))
    end
    if F.HasFile("quit") then Host.Application.Quit() end
end
)";

const char* kPurse = "local Purse = { coins = 0 }\nreturn Purse\n";

// The host's text lookup, which names the day `word`.
std::string textModule(const std::string& word) {
    return "CfgTextLanguage = {}\nfunction CfgTextLanguage.GetTextLanguageForHost(id) return '" + word +
           "' end\nreturn CfgTextLanguage\n";
}

// `gain` coins a tick; `first` is logged on the first tick of this version.
std::string earnModule(int gain, const std::string& first) {
    return R"(
local Purse = require("park.Purse")
local Earn = { calls = 0, KeepOnReload = { "kept" } }
local kept = { ticks = 0 }
local fresh = { ticks = 0 }
local announced = false
function Earn.Report()
    return string.format("coins %d calls %d kept %d fresh %d", Purse.coins, Earn.calls, kept.ticks, fresh.ticks)
end
function Earn.Tick()
    Earn.calls = Earn.calls + 1
    kept.ticks = kept.ticks + 1
    fresh.ticks = fresh.ticks + 1
    Purse.coins = Purse.coins + )" + std::to_string(gain) + R"(
    if not announced then announced = true; Host.Logger.Log(")" + first + R"(: " .. Earn.Report()) end
end
function Earn.OnReload(paths) Host.Logger.Log("reloaded " .. table.concat(paths, " ") .. ": " .. Earn.Report()) end
return Earn
)";
}

// "<label>: coins C calls N kept K fresh F" -> {C, N, K, F}
std::vector<int> counts(const std::string& line) {
    std::vector<int> v(4, -1);
    const size_t at = line.find("coins ");
    if (at != std::string::npos) std::sscanf(line.c_str() + at, "coins %d calls %d kept %d fresh %d", &v[0], &v[1], &v[2], &v[3]);
    return v;
}

Project earningProject(const std::string& name, const std::string& buildJson = "{}") {
    Project p(name);
    p.Write("build.json", buildJson);
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kEarningMain);
    p.Write("Assets/LuaScript/park.Purse.lua.txt", kPurse);
    p.Write("Assets/LuaScript/CfgTextLanguage.lua.txt", textModule("day"));
    p.Write("Assets/LuaScript/park.Earn.lua.txt", earnModule(1, "tick one"));
    p.Write("Assets/RawResources/Config/Prices.txt", "Id\tPrice\r\n1\t5\r\n");
    fs::create_directories(p.data);
    return p;
}

TEST(WatchReload, AChangedFunctionRunsOnTheNextFrameAndTheStateStays) {
    Project p = earningProject("watch_reload");
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--platform",
                 "editor-windows", "--watch", p.src.string()});
    int at = run.WaitForLine("Log: tick one: ");
    ASSERT_GE(at, 0) << run.Text();

    p.Write("Assets/LuaScript/park.Earn.lua.txt", earnModule(10, "tick two"));
    const int reloaded = run.WaitForLine("Log: reloaded Assets/LuaScript/park.Earn.lua.txt: ", at);
    ASSERT_GE(reloaded, 0) << run.Text();
    ASSERT_GT(run.WaitForLine("Log: watch: 1 change packed, reloaded in place", at), reloaded) << run.Text();
    const int ticked = run.WaitForLine("Log: tick two: ", at);
    ASSERT_GT(ticked, reloaded) << run.Text();
    at = ticked;
    const std::vector<int> before = counts(run.lines()[size_t(reloaded)]), after = counts(run.lines()[size_t(ticked)]);
    ASSERT_GT(before[0], 1) << run.Text();
    // One tick of the new code, on the frame after the reload: the coins in the other module, the
    // count in the changed module's table and the kept upvalue went on; the other upvalue began anew.
    EXPECT_EQ(after, (std::vector<int>{before[0] + 10, before[1] + 1, before[2] + 1, 1})) << run.Text();

    // A table and the host's text module: the host reads the table anew and looks texts up with
    // the new function, nothing restarts, every module's OnReload hears of the change.
    p.Write("Assets/LuaScript/CfgTextLanguage.lua.txt", textModule("sol"));
    at = run.WaitForLine("Log: reloaded Assets/LuaScript/CfgTextLanguage.lua.txt: ", at);
    ASSERT_GE(at, 0) << run.Text();
    p.Write("Assets/RawResources/Config/Prices.txt", "Id\tPrice\r\n1\t7\r\n");
    at = run.WaitForLine("Log: reloaded Assets/RawResources/Config/Prices.txt: ", at);
    ASSERT_GE(at, 0) << run.Text();
    touch(p.data / "ping");
    at = run.WaitForLine("Log: pong ", at);
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_NE(run.lines()[size_t(at)].find(" price 7 time 1sol"), std::string::npos) << run.lines()[size_t(at)];
    EXPECT_GT(counts(run.lines()[size_t(at)])[0], after[0]);

    touch(p.data / "quit");
    const Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << r.Text();
    int starts = 0;
    for (const std::string& line : r.lines) starts += line == "Log: started";
    EXPECT_EQ(starts, 1) << "nothing restarted\n" << r.Text();
}

TEST(WatchReload, TheEntryModuleABrokenModuleOrTheContentsWishRestart) {
    struct Case {
        const char* name;
        std::string buildJson;
        std::vector<std::string> flags;
        std::string file, text;
        std::string reason;  // in the watch line
        const char* then;    // the line that follows: the restarted scripts, or the running ones kept
    };
    const char* const started = "Log: started";
    const char* const kept = "Error: LuaManager.InitAndRun: the new scripts did not start, the running ones go on: ";
    const std::string earn = "Assets/LuaScript/park.Earn.lua.txt";
    const Case cases[] = {
        {"entry", "{}", {}, "Assets/LuaScript/LuaMain.lua.txt", std::string(kEarningMain) + "\n-- edited\n",
         "the scripts restart (the entry module changed)", started},
        {"raises", "{}", {}, earn, "error('the purse is stuck')", "the scripts restart (Assets/LuaScript/park.Earn.lua.txt:1: the purse is stuck)", kept},
        {"no_table", "{}", {}, earn, "return 42", "the scripts restart (the module park.Earn gave no table)", started},
        {"flag", "{}", {"--watch-restart"}, earn, earnModule(10, "tick two"), "the scripts restart", started},
        {"setting", R"({"WatchRestartsScripts": true})", {}, earn, earnModule(10, "tick two"), "the scripts restart", started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = earningProject(std::string("watch_restart_") + c.name, c.buildJson);
        std::vector<std::string> args = {"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02",
                                         "--platform", "other", "--watch", p.src.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Running run(args);
        int at = run.WaitForLine("Log: tick one: ");
        ASSERT_GE(at, 0) << run.Text();
        p.Write(c.file, c.text);
        at = run.WaitForLine("Log: watch: 1 change packed, ", at);
        ASSERT_GE(at, 0) << run.Text();
        EXPECT_NE(run.lines()[size_t(at)].find(c.reason), std::string::npos) << run.lines()[size_t(at)];
        // The restart runs the scripts from the start, or, where they no longer start, keeps the
        // running ones: either way the game answers.
        EXPECT_GE(run.WaitForLine(c.then, at), 0) << run.Text();
        touch(p.data / "ping");
        EXPECT_GE(run.WaitForLine("Log: pong ", at), 0) << run.Text();
        touch(p.data / "quit");
        const Result r = run.Wait();
        EXPECT_EQ(r.status, 0) << r.Text();
    }
}

// Fades through the host's own transition. Version one shows, behind the closed curtain, a window
// whose Init raises; version two waits for data that never comes; each version reports the
// curtains on the transition canvas and whether touch is on once its transition has ended, and
// on a file "ping".
const char* kFadingMain = R"(
local Gate = require("park.Gate")
local F = Host.FileHelper
LuaMain = {}
local st, reported
local function report()
    local ui = Host.UIManager.Instance
    Host.Logger.Log(Gate.version .. ": curtains " .. ui.Canvas_SceneTransition.transform.childCount .. ", touch " ..
        tostring(ui.InputDispatcher.activeSelf) .. ", transitioning " .. tostring(st.isTransitioning))
end
function LuaMain.InitAndRun()
    Host.Logger.Log("started " .. Gate.version)
    local ui = Host.UIManager.Instance
    ui:Register(Host.UIManager.sUIInfo("Broken", "Assets/UI/Broken.prefab", Host.UIManager.eCanvasLayer.Middle))
    st = Host.SceneTransition.Instance
    if Gate.version == "one" then
        st:Transition("Empty", Host.FadeTransition(0.1, 0.1, true), nil,
            function(trans) ui:Show("Broken"); trans.dataReadyFlag = true end, nil, false)
    elseif Gate.version == "two" then
        st:Transition("Empty", Host.FadeTransition(0.1, 0.1, true), nil,
            function() Host.Logger.Log("waiting for data") end, nil, false)
    end
end
function LuaMain.Update()
    if not reported and not st.isTransitioning then reported = true; report() end
    if F.HasFile("ping") then F.DeleteFile("ping"); report() end
    if F.HasFile("quit") then Host.Application.Quit() end
end
)";

TEST(Watch, AFailedWindowInitOrARestartMidFadeLeavesNoCurtainAndTouchOn) {
    Project p("watch_fade");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kFadingMain);
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'one' }");
    p.Write("Assets/LuaScript/game.Broken.lua.txt", "return { Init = function(ui) error('the window is broken') end }");
    p.Write("Assets/UI/Broken.prefab", R"({"name": "Broken", "components": [{"type": "UIBase", "fields": {"luaScript": "game.Broken"}}]})");
    fs::create_directories(p.data);
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--platform",
                 "other", "--watch", p.src.string(), "--watch-restart"});
    int at = run.WaitForLine("Exception: ");
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_NE(run.lines()[static_cast<size_t>(at)].find("the window is broken"), std::string::npos) << run.Text();
    at = run.WaitForLine("Log: one: ", at);
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_EQ(run.lines()[static_cast<size_t>(at)], "Log: one: curtains 0, touch true, transitioning false");

    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'two' }");
    at = run.WaitForLine("Log: waiting for data", at);
    ASSERT_GE(at, 0) << run.Text();
    touch(p.data / "ping");
    at = run.WaitForLine("Log: two: ", at);
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_EQ(run.lines()[static_cast<size_t>(at)], "Log: two: curtains 1, touch false, transitioning true");

    // The restart ends the fade that nobody will finish.
    p.Write("Assets/LuaScript/park.Gate.lua.txt", "return { version = 'three' }");
    at = run.WaitForLine("Log: three: ", at);
    ASSERT_GE(at, 0) << run.Text();
    EXPECT_EQ(run.lines()[static_cast<size_t>(at)], "Log: three: curtains 0, touch true, transitioning false");
    touch(p.data / "quit");
    Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << r.Text();
}

// The game's own state, which the console must see.
const char* kLiveGame = R"(
LuaMain = {}
function LuaMain.InitAndRun() Park = { visitors = 7, frames = 0 } end
function LuaMain.Update() Park.frames = Park.frames + 1 end
)";

TEST(Console, LinesFromStandardInputRunInTheGamesEnvironment) {
    Project p("console_stdin");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kLiveGame);
    // The lines form chunks of different lengths: the function takes three lines and so does the
    // table. Line numbers restart with each chunk, which is why the error on the seventh input
    // line is expected as "console:1:".
    const std::string input =
        "Park.visitors * 6\n"
        "Park.frames > 0, Host.Time.frameCount > 0\n"
        "function Park.double(x)\n"
        "  return x * 2\n"
        "end\n"
        "Park.double(21)\n"
        "error('the cats escaped')\n"
        "nosuchfunction()\n"
        "local t = {\n"
        "  1, 2,\n"
        "  3 }; return #t\n"
        "setmetatable({}, { __tostring = function() error('no words') end })\n"
        "Host.Application.Quit(6)\n";
    Result r = p.Run({"--dt", "0.02", "--frames", "2000000", "--console"}, "", input);
    // The frame limit is far away, so status 6 shows that the last input line was reached in spite
    // of the errors before it.
    EXPECT_EQ(r.status, 6) << r.Text() << r.out;
    // `rfind(..., 0) == 0` means "starts with". 7 * 6 gives 42, the two comparisons come out on
    // one line with a tab between them, the function definition prints nothing, and
    // Park.double(21) gives the second 42.
    EXPECT_EQ(r.out.rfind("42\ntrue\ttrue\n42\nconsole:1: the cats escaped\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("console:1: attempt to call a nil value (global 'nosuchfunction')"), std::string::npos) << r.out;
    // The newlines on both sides demand a line that holds nothing but 3, the length of the table {
    // 1, 2, 3 }.
    EXPECT_NE(r.out.find("\n3\n"), std::string::npos) << "a chunk over three lines\n" << r.out;
    EXPECT_NE(r.out.find("console:1: no words"), std::string::npos) << "a failing __tostring is an error\n" << r.out;
    EXPECT_EQ(r.out.find("> "), std::string::npos) << "no prompt when the input is not a terminal";
    // `r.out` is standard output and `r.Text()` standard error. The console's errors belong to the
    // first and must not show up in the log as errors.
    EXPECT_FALSE(r.HasPrefix("Error")) << r.Text();
}

// Reads from a socket until `until` has arrived or a few seconds passed.
std::string readUntil(int fd, const std::string& until) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The search covers all the text so far, so a marker split over two reads is still found. The
    // result can hold more than the marker, and on a timeout or a closed connection it is whatever
    // had arrived; callers compare the whole string.
    while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The short timeout brings the loop back to its 20 second deadline even when the peer
        // sends nothing.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[1024];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// A client of 127.0.0.1:port, or -1.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

// A run with a console on a free port; the port it listens on, or -1.
int consolePort(Running& run) {
    const std::string prefix = "Log: console: listening on 127.0.0.1:";
    const int at = run.WaitForLine(prefix);
    return at < 0 ? -1 : std::stoi(run.lines()[static_cast<size_t>(at)].substr(prefix.size()));
}

// TAVIMOOR_TOKEN for the runs started while it lives.
struct ChosenToken {
    explicit ChosenToken(const char* token) { setenv("TAVIMOOR_TOKEN", token, 1); }
    ~ChosenToken() { unsetenv("TAVIMOOR_TOKEN"); }
};

TEST(Console, ALoopbackPortTakesLinesFromAClient) {
    Project p("console_tcp");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kLiveGame);
    ASSERT_EQ(p.Pack().status, 0);
    const ChosenToken token("editor-token-7");
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--console", "0"});
    const int port = consolePort(run);
    ASSERT_GE(port, 0) << run.Text();
    EXPECT_EQ(run.Text().find("editor-token-7"), std::string::npos) << "a chosen token is not shown";

    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    send(fd, "editor-token-7\n", 15, 0);
    EXPECT_EQ(readUntil(fd, "> "), "> ");
    const std::string lines = "Park.visitors + 35\nfor i = 1, 2 do\n";
    send(fd, lines.data(), lines.size(), 0);
    EXPECT_EQ(readUntil(fd, ">> "), "42\n> >> ");
    const std::string rest = "end\nHost.Application.Quit(3 + 4)\n";
    send(fd, rest.data(), rest.size(), 0);
    Result r = run.Wait();
    close(fd);
    EXPECT_EQ(r.status, 7) << r.Text();

    // An empty token would let anyone in.
    const ChosenToken empty("");
    const Result refused = p.Run({"--dt", "0.02", "--frames", "2", "--console", "0"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.Has("tavimoor: TAVIMOOR_TOKEN must be one non-empty line")) << refused.Text();
}

// Without the token a client gets nothing and runs nothing; the token made for the run is shown
// on one line of standard error and written nowhere else, not even into the log capture files.
TEST(Console, AClientWithoutTheTokenGetsNothing) {
    Project p("console_token");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun() end
function LuaMain.Update() if Host.FileHelper.HasFile("fail") then Host.FileHelper.DeleteFile("fail") Host.Logger.LogError("a captured error") end end
)");
    ASSERT_EQ(p.Pack().status, 0);
    Running run({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt", "0.02", "--console", "0"});
    const int port = consolePort(run);
    ASSERT_GE(port, 0) << run.Text();
    const std::string shown = "Log: console: clients of 127.0.0.1:" + std::to_string(port) + " send this token as their first line: ";
    const int at = run.WaitForLine(shown);
    ASSERT_GE(at, 0) << run.Text();
    const std::string token = run.lines()[static_cast<size_t>(at)].substr(shown.size());
    ASSERT_EQ(token.size(), 32u);

    const std::vector<std::string> refused = {
        "Host.Application.Quit(9)\n",                       // no token at all: the line is not run
        token.substr(1) + "\nHost.Application.Quit(9)\n",  // a wrong one
        std::string(2000, 'x'),                              // a token line that never ends
    };
    for (const std::string& first : refused) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        send(fd, first.data(), first.size(), 0);
        EXPECT_EQ(readUntil(fd, "> "), "") << "the connection is closed without a word";
        close(fd);
    }

    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const std::string lines = token + "\nHost.FileHelper.WriteFile('fail', 'x')\n";
    send(fd, lines.data(), lines.size(), 0);
    EXPECT_EQ(readUntil(fd, "> > "), "> > ");
    ASSERT_GE(run.WaitForLine("Error: a captured error"), 0) << run.Text();
    const std::string quit = "Host.Application.Quit(7)\n";
    send(fd, quit.data(), quit.size(), 0);
    const Result r = run.Wait();
    close(fd);
    EXPECT_EQ(r.status, 7) << "only the admitted client's quit counts\n" << r.Text();
    EXPECT_TRUE(r.Has("Warning: console: a client that did not give the access token was closed")) << r.Text();
    size_t shownTimes = 0;
    for (const auto& line : r.lines) shownTimes += line.find(token) != std::string::npos;
    EXPECT_EQ(shownTimes, 1u) << r.Text();
    bool captured = false;
    for (const auto& entry : fs::directory_iterator(p.data)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        captured = captured || entry.path().filename().string().rfind("Logs-", 0) == 0;
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(captured) << "the error made a log capture file, and the token is not in it";
}

// Every frame runs a few milliseconds of Lua, so every frame is traced and sampled.
const char* kBusyGame = R"(
LuaMain = {}
local function inner(n) local s = 0 for i = 1, n do s = s + i % 7 end return s end
local function work() return inner(150000) + inner(150000) end
function LuaMain.InitAndRun() end
function LuaMain.Update() work() end
)";

TEST(Profile, TheTraceHoldsTheFramePhasesAndTheScriptFunctions) {
    Project p("profile");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kBusyGame);
    const fs::path trace = p.root / "trace.json";
    Result r = p.Run({"--dt", "0.02", "--frames", "40", "--profile", trace.string(), "--profile-lua"});
    ASSERT_EQ(r.status, 0) << r.Text();
    std::ifstream in(trace);
    // With the last argument false, a syntax error yields a discarded value instead of an
    // exception, so the next assertion can report it.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "the trace is JSON";
    ASSERT_TRUE(doc["traceEvents"].is_array());
    std::map<std::string, int> phases;
    int frames = 0, scriptEvents = 0;
    for (const auto& e : doc["traceEvents"]) {
        // In the trace event format "M" marks metadata, which has no duration. The events left
        // must be "X", complete events with a start `ts` and a length `dur`.
        if (e["ph"] == "M") continue;
        ASSERT_EQ(e["ph"], "X") << e.dump();
        EXPECT_GE(e["ts"].get<double>(), 0) << e.dump();
        EXPECT_GE(e["dur"].get<double>(), 0) << e.dump();
        const std::string name = e["name"];
        if (name == "Frame") {
            ++frames;
            EXPECT_TRUE(e["args"]["frame"].is_number_integer());
            continue;
        }
        if (e["cat"] == "lua") {
            ++scriptEvents;
            // The name of a sampled function must carry the project path of its script, followed
            // by a colon.
            EXPECT_TRUE(name.find("(Assets/LuaScript/LuaMain.lua.txt:") != std::string::npos) << name;
        } else {
            ++phases[name];
        }
    }
    // 40 frames are run and 30 are asked for, so up to 10 may be absent from the trace.
    EXPECT_GE(frames, 30) << "frames longer than a millisecond are all traced";
    // `phases[phase]` inserts 0 for a name that was not seen, so a missing phase fails as 0 > 0.
    for (const char* phase : {"Input", "Main-thread queue", "Fixed steps", "Update", "LuaMain.Update", "LateUpdate", "Start", "Layout"})
        EXPECT_GT(phases[phase], 0) << phase;
    EXPECT_GT(scriptEvents, 0) << "the sampled script functions";

    // The trace is complete however the run ends: here a boot that fails.
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = {}");
    // The table LuaMain exists but has no InitAndRun, which is one of the boot failures that end
    // with status 3.
    Result failed = p.Run({"--dt", "0.02", "--frames", "40", "--profile", trace.string()});
    EXPECT_EQ(failed.status, 3) << failed.Text();
    std::ifstream again(trace);
    EXPECT_FALSE(nlohmann::json::parse(again, nullptr, false).is_discarded());
}

// The reference peer of docs/protocol.md against the host's real session: the peer sends a record
// when the host connects and echoes back what the host sends.
TEST(ReferencePeer, SpeaksTheHostsFrameFormat) {
    // The program is python3, looked up on PATH, and the script's path is its first argument.
    // "1=5" and "2=7" arrive in the Lua handler as Id 5 and TmpParam1 7.
    Running peer({TAVIMOOR_TOOLS "/reference_peer.py", "--port", "0", "--once", "--echo", "--send", "pb_game.Task", "1=5",
                  "2=7"},
                 "python3");
    const std::string prefix = "listening on 127.0.0.1:";
    const int at = peer.WaitForLine(prefix);
    ASSERT_GE(at, 0) << peer.Text();
    const std::string port = peer.lines()[static_cast<size_t>(at)].substr(prefix.size());

    Project p("reference_peer");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
local gs = Host.Connection_GS.Instance
local got = 0
function LuaMain.InitAndRun()
    gs:RegisterScriptMsg("pb_game.Task", function(task)
        got = got + 1
        Host.Logger.Log("task " .. task.Id .. " " .. task.TmpParam1)
        if got == 1 then gs:SendRPC("pb_game.Task", { Id = 9, TmpParam1 = -3 }) end
        if got == 2 then Host.Application.Quit() end
    end)
    gs:StartNetWork("127.0.0.1", )" + port + R"()
end
function LuaMain.Update()
    gs:Update(Host.Time.deltaTime)
    if Host.Time.realtimeSinceStartup > 20 then Host.Application.Quit(1) end
end
)");
    Result r = p.Run({"--frames", "2000"});
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.Has("Log: task 5 7")) << r.Text();
    EXPECT_TRUE(r.Has("Log: task 9 -3")) << "the echo of the host's own record\n" << r.Text();
    // Wait reads until the peer closes its standard error, so the line about the received record
    // is in the result whenever it was written.
    Result peerEnd = peer.Wait();
    EXPECT_TRUE(peerEnd.Has("recv pb_game.Task {1: 9, 2: -3}")) << peerEnd.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
