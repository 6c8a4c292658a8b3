// The exit statuses of `tavimoor run`: a boot that cannot complete, --fail-on-error, and the
// status the scripts give to Host.Application.Quit.
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

constexpr int kBootFailed = 3;
constexpr int kFailOnError = 4;

// A run long enough that only an early end finishes it in time.
const std::vector<std::string> kLongRun = {"--dt", "0.02", "--frames", "2000000"};

TEST(ExitStatus, ABootThatCannotCompleteEndsTheRunWithStatus3) {
    struct Case {
        const char* name;
        const char* file;  // project path of the one script module
        const char* source;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {"no entry module", "Assets/LuaScript/Other.lua.txt", "x = 1", "module 'LuaMain' not found"},
        {"entry module does not compile", "Assets/LuaScript/LuaMain.lua.txt", "LuaMain = = 1", "unexpected symbol near '='"},
        {"entry module raises", "Assets/LuaScript/LuaMain.lua.txt", "error('broken on load')", "broken on load"},
        {"no table LuaMain", "Assets/LuaScript/LuaMain.lua.txt", "Main = {}", "did not set the global table \"LuaMain\""},
        {"no InitAndRun", "Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { Update = function() end }",
         "has no function \"InitAndRun\""},
        {"InitAndRun raises", "Assets/LuaScript/LuaMain.lua.txt",
         "LuaMain = { InitAndRun = function() error('cannot open the park') end }", "cannot open the park"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p(std::string("exit_boot_") + std::to_string(&c - cases.data()));
        p.Write(c.file, c.source);
        Result r;
        if (std::string(c.file) != "Assets/LuaScript/LuaMain.lua.txt") {
            // pack refuses a tree without the entry module: pack one, then take it out of the content.
            p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
            ASSERT_EQ(p.Pack().status, 0);
            std::filesystem::remove(p.content / "resources/Assets/LuaScript/LuaMain.lua.txt");
            std::vector<std::string> args = {"run", "--content", p.content.string(), "--data", p.data.string()};
            args.insert(args.end(), kLongRun.begin(), kLongRun.end());
            r = RunTavimoor(args);
        } else {
            r = p.Run(kLongRun);
        }
        EXPECT_EQ(r.status, kBootFailed) << r.Text();
        bool why = false;
        for (const auto& line : r.lines)
            if (line.rfind("Exception: ", 0) == 0 && line.find(c.mentions) != std::string::npos) why = true;
        EXPECT_TRUE(why) << "the reason is logged\n" << r.Text();
    }
}

// The script logs "frame N" every frame and, at frame 3, does `act`.
std::string scriptActingAtFrame3(const std::string& act) {
    return R"(
LuaMain = {}
function LuaMain.InitAndRun() end
function LuaMain.Update()
    local n = Host.Time.frameCount
    Host.Logger.Log("frame " .. n)
    if n == 3 then )" + act + R"( end
    if n == 6 then Host.Application.Quit(5) end
end
)";
}

TEST(ExitStatus, FailOnErrorEndsAtTheFirstErrorOfTheFrame) {
    struct Case {
        const char* act;
        bool failOnError;
        int status;
        bool reachesFrame5;
    };
    const std::vector<Case> cases = {
        {"Host.Logger.LogError('the fountain leaks')", true, kFailOnError, false},
        {"error('a script error')", true, kFailOnError, false},
        {"Host.Logger.LogWarning('only a warning')", true, 5, true},
        {"Host.Logger.LogError('the fountain leaks')", false, 5, true},
        {"error('a script error')", false, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.act) + (c.failOnError ? " with --fail-on-error" : ""));
        Project p("exit_fail_on_error");
        p.Write("Assets/LuaScript/LuaMain.lua.txt", scriptActingAtFrame3(c.act));
        std::vector<std::string> options = kLongRun;
        if (c.failOnError) options.push_back("--fail-on-error");
        Result r = p.Run(options);
        EXPECT_EQ(r.status, c.status) << r.Text();
        EXPECT_TRUE(r.Has("Log: frame 3")) << r.Text();
        EXPECT_EQ(r.Has("Log: frame 5"), c.reachesFrame5) << r.Text();
    }
}

TEST(ExitStatus, QuitGivesTheScriptsStatus) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"Host.Application.Quit()", 0},
        {"Host.Application.Quit(0)", 0},
        {"Host.Application.Quit(42)", 42},
        {"Host.Application.Quit(255)", 255},
        // A status the system cannot carry is refused; the second call quits.
        {"pcall(Host.Application.Quit, 256) pcall(Host.Application.Quit, -1) Host.Application.Quit(9)", 9},
        // The first Quit of a run keeps its status.
        {"Host.Application.Quit(7) Host.Application.Quit(8)", 7},
    };
    for (const auto& [call, status] : cases) {
        SCOPED_TRACE(call);
        Project p("exit_quit");
        p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() " + call + " end }");
        Result r = p.Run(kLongRun);
        EXPECT_EQ(r.status, status) << r.Text();
    }
}

}  // namespace
}  // namespace tavimoor::e2e
