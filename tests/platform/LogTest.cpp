// The platform log: levels and stack traces reaching listeners; the unhandled-error hook on the
// terminate path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

TEST(Log, LevelsAndStackTraceReachListeners) {
    testing::LogCapture logs;
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Exception("x", "at Somewhere");
    Log::Write(LogType::Assert, "a");
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].stack, "at Somewhere");
    const LogType expected[] = {LogType::Log, LogType::Warning, LogType::Error, LogType::Exception, LogType::Assert};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(entries[i].type, expected[i]);
    EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
    EXPECT_EQ(LogTypeName(LogType::Assert), "Assert");
}

void fail() { throw std::runtime_error("nobody caught this"); }
void escapeFromNoexcept() noexcept { fail(); }

TEST(LogDeathTest, UncaughtExceptionReachesTheHookBeforeTheProcessEnds) {
    EXPECT_DEATH(
        {
            SetUnhandledErrorHook([](std::string_view message, std::string_view) {
                std::fprintf(stderr, "HOOK<%.*s>\n", static_cast<int>(message.size()), message.data());
            });
            escapeFromNoexcept();
        },
        "HOOK<unhandled exception: nobody caught this>");
}

TEST(LogDeathTest, ReportUnhandledCallsTheHookOnce) {
    EXPECT_DEATH(
        {
            Log::SetConsoleEnabled(false);
            int calls = 0;
            Log::SetUnhandledErrorHook([&](std::string_view, std::string_view) { ++calls; });
            Log::ReportUnhandled("main loop failed", "Run");
            Log::ReportUnhandled("again", "Run");
            std::fprintf(stderr, "CALLS=%d\n", calls);
            std::abort();
        },
        "CALLS=1");
}


// Each thread keeps its last snapshot of the listener list; a listener that changes the list and
// logs while it is being called must neither lose messages nor pull the list from under the call.
TEST(Log, ListenersMayChangeTheListAndLogWhileCalled) {
    Log::SetConsoleEnabled(false);
    std::vector<std::string> seenByA, seenByB;
    int tokenB = 0;
    const int tokenA = Log::AddListener([&](std::string_view m, std::string_view, LogType) {
        seenByA.emplace_back(m);
        if (m == "outer") {
            tokenB = Log::AddListener([&](std::string_view m2, std::string_view, LogType) { seenByB.emplace_back(m2); });
            Log::Info("inner");
        }
    });
    Log::Info("outer");
    Log::Info("after");
    Log::RemoveListener(tokenB);
    Log::Info("removed");
    Log::RemoveListener(tokenA);
    Log::Info("gone");
    EXPECT_EQ(seenByA, (std::vector<std::string>{"outer", "inner", "after", "removed"}));
    EXPECT_EQ(seenByB, (std::vector<std::string>{"inner", "after"}));
}

}  // namespace
}  // namespace platform
