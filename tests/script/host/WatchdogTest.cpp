// The script watchdog on a real environment: what it stops, the error it stops it with, and what
// it leaves alone. Each case runs in a child, since the fault is a call that never returns.
#include "script/bind/Watchdog.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "script/LuaEnv.h"
#include "script/bind/Runtime.h"
#include "tests/script/host/RunAndRead.h"
#include "tests/support/InChild.h"

namespace tavimoor {
namespace {

using namespace std::chrono_literals;
using bind::Watchdog;

// The error `call` ended with, or "returned".
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
        return "returned";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Runs `chunk` as the call "test" under a watchdog with `limit`; the child's output is the error
// it ended with, then what `next` leaves in `result`.
test::ChildEnd runWatched(const std::string& chunk, std::chrono::milliseconds limit, const std::string& next = "") {
    return test::RunInChild([&](std::string& out) {
        LuaEnv env;
        Watchdog::Start(limit);
        out = errorOf([&] { env.DoString(chunk, "test"); });
        // The environment goes on as after any error.
        if (!next.empty()) out += "\nnext: " + testing::RunAndRead(env, next);
        Watchdog::End();
        return 0;
    });
}

void expectHas(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << text;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Watchdog, ACallPastItsLimitIsStoppedWithAnErrorNamingItAndItsTraceback) {
    struct Case {
        const char* name;
        const char* chunk;
        const char* where;  // the position the error starts with
    };
    const std::vector<Case> cases = {
        {"an endless loop", "local n = 0\nwhile true do n = n + 1 end", "[string \"test\"]:2:"},
        {"a loop that catches the error", "while true do pcall(function() while true do end end) end", "[string \"test\"]:1:"},
        {"a loop in a wrapped coroutine", "coroutine.wrap(function()\nwhile true do end end)()", "[string \"test\"]:"},
        {"a loop in a resumed coroutine",
         "local co = coroutine.create(function() while true do end end)\nlocal ok, e = coroutine.resume(co) error(e, 0)",
         "[string \"test\"]:"},
        {"a loop in a function that a C function calls", "table.sort({ 3, 2, 1 }, function() while true do end end)",
         "[string \"test\"]:1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ChildEnd end = runWatched(c.chunk, 200ms, "result = 6 * 7");
        ASSERT_TRUE(end.finished) << "the call was not stopped";
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.output.rfind(c.where, 0), 0u) << end.output;
        expectHas(end.output, "script call test ran longer than 200 ms (ScriptCallTimeoutSeconds) and was stopped");
        EXPECT_EQ(count(end.output, "stack traceback:"), 1u) << end.output;
        expectHas(end.output, "\nnext: 42");
    }
}

// A callback the host calls on its own is named after its outermost Lua function.
TEST(Watchdog, ACallbackWithoutANameIsNamedAfterItsFunction) {
    const test::ChildEnd end = test::RunInChild([](std::string& out) {
        LuaEnv env;
        env.DoString("function Stuck()\n  while true do end\nend", "cats.lua");
        Watchdog::Start(100ms);
        out = errorOf([&] {
            lua_getglobal(env.L(), "Stuck");
            bind::detail::ProtectedCall(env.L(), 0, 0, 0);
        });
        Watchdog::End();
        return 0;
    });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.status, 0);
    expectHas(end.output, "script call the function at [string \"cats.lua\"]:1 ran longer than 100 ms");
    expectHas(end.output, "stack traceback:");
}

// Many short calls add up to more than the limit, and a call that takes a while but returns in
// time: none of them is stopped. Without a limit nothing is.
TEST(Watchdog, CallsThatReturnInTimeAreLeftAlone) {
    const test::ChildEnd end = test::RunInChild([&](std::string& out) {
        LuaEnv env;
        Watchdog::Start(2000ms);
        for (int i = 0; i < 200; ++i) env.DoString("local s = 0 for k = 1, 100000 do s = s + k end", "short");
        Watchdog::End();
        Watchdog::Start(0ms);
        env.DoString("local t = os.clock() while os.clock() - t < 0.5 do end", "half a second");
        Watchdog::End();
        out = "done";
        return 0;
    });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output, "done");
}

// A stop interrupts the running call at once and any later one after a short grace; past its
// deadline a process that is stuck where no Lua instruction runs ends with 128 + the signal.
TEST(Watchdog, AStopInterruptsTheRunningCallAndEndsAProcessStuckElsewhere) {
    const test::ChildEnd stopped = test::RunInChild([](std::string& out) {
        LuaEnv env;
        Watchdog::Start(0ms);
        std::thread signaller([] {
            std::this_thread::sleep_for(100ms);
            Watchdog::RequestStop(SIGTERM);
        });
        out = errorOf([&] { env.DoString("while true do end", "update"); });
        signaller.join();
        out += "\nquick: " + testing::RunAndRead(env, "result = 'ran'");
        out += "\n" + errorOf([&] { env.DoString("while true do end", "shutdown"); });
        Watchdog::End();
        return 0;
    });
    ASSERT_TRUE(stopped.finished);
    EXPECT_EQ(stopped.status, 0);
    expectHas(stopped.output, "script call update was stopped: the run is ending (SIGTERM)");
    expectHas(stopped.output, "\nquick: ran");
    expectHas(stopped.output, "script call shutdown was stopped: the run is ending (SIGTERM)");

    const test::ChildEnd ended = test::RunInChild([](std::string&) {
        Watchdog::Start(0ms);
        Watchdog::RequestStop(SIGINT);
        for (;;) pause();
        return 0;
    });
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 128 + SIGINT);
}

}  // namespace
}  // namespace tavimoor
