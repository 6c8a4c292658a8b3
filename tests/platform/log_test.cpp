// The platform log: listeners on the logging thread, from many threads at once; the unhandled-error
// hook on the terminate path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/Log.h"

namespace platform {
namespace {

// Eight threads log 500 warnings apiece, and the listener compares the number in the text with the
// tag of the thread it runs on. The tag is thread-local, so a message handed to another thread
// would meet a different tag and be counted as wrong.
TEST(Log, ListenersGetEveryMessageOnTheLoggingThread) {
    Log::SetConsoleEnabled(false);
    // Atomic because the listener runs on several threads at once.
    std::atomic<int> received{0};
    std::atomic<int> wrongThread{0};
    thread_local int threadTag = 0;
    const int token = Log::AddListener([&](std::string_view message, std::string_view, LogType type) {
        if (type != LogType::Warning) return;
        if (message != "from thread " + std::to_string(threadTag)) ++wrongThread;
        ++received;
    });
    std::vector<std::thread> threads;
    for (int t = 1; t <= 8; ++t)
        threads.emplace_back([t] {
            threadTag = t;
            for (int i = 0; i < 500; ++i) Log::Warning("from thread " + std::to_string(t));
        });
    // Listeners may come and go while others log.
    for (int i = 0; i < 50; ++i) Log::RemoveListener(Log::AddListener([](auto, auto, auto) {}));
    // Joining before the removal guarantees that all 4000 warnings were sent while the listener
    // was registered; the warning after it would make 4001 if removal failed.
    for (auto& t : threads) t.join();
    Log::RemoveListener(token);
    Log::Warning("after removal");
    Log::SetConsoleEnabled(true);
    EXPECT_EQ(received.load(), 8 * 500);
    EXPECT_EQ(wrongThread.load(), 0);
}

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
// The exception may not leave a noexcept function, so the runtime calls std::terminate, which is
// the path the hook has to be on.
void escapeFromNoexcept() noexcept { fail(); }

TEST(LogDeathTest, UncaughtExceptionReachesTheHookBeforeTheProcessEnds) {
    EXPECT_DEATH(
        {
            SetUnhandledErrorHook([](std::string_view message, std::string_view) {
                // The death test matches its pattern against the child's stderr, so the hook
                // prints there. A string_view need not end in a null, hence the explicit length.
                std::fprintf(stderr, "HOOK<%.*s>\n", static_cast<int>(message.size()), message.data());
            });
            escapeFromNoexcept();
        },
        "HOOK<unhandled exception: nobody caught this>");
}

// The second report must not reach the hook. The abort is needed because a death test fails if its
// statement returns, and the count has to be printed before it.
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

}  // namespace
}  // namespace platform
