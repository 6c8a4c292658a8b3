// What crosses threads in the platform layer: log listeners and the main-thread hand-off queue.
// Also built with ThreadSanitizer (platform_tsan_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/world/MainThreadQueue.h"

namespace platform {
namespace {

TEST(Log, ListenersGetEveryMessageOnTheLoggingThread) {
    Log::SetConsoleEnabled(false);
    std::atomic<int> received{0};
    std::atomic<int> wrongThread{0};
    // Each thread has its own copy, and the listener reads that of the thread calling it. A
    // message delivered on another thread would meet a different tag and be counted in
    // wrongThread.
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
    // The loggers must finish before the listener is removed, or late messages would be missing
    // from the 8 * 500 = 4000 expected.
    for (auto& t : threads) t.join();
    Log::RemoveListener(token);
    // Must not reach the removed listener, which would raise received to 4001.
    Log::Warning("after removal");
    Log::SetConsoleEnabled(true);
    EXPECT_EQ(received.load(), 8 * 500);
    EXPECT_EQ(wrongThread.load(), 0);
}

TEST(MainThreadQueue, JobsPostedFromManyThreadsRunOnTheDrainingThreadInOrderPerThread) {
    MainThreadQueue queue;
    std::vector<std::vector<int>> seen(4);
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) queue.Post([&seen, t, i] { seen[t].push_back(i); });
        });
    // Drain while the producers are still posting, as the frame loop does.
    std::thread joiner([&] {
        // Joining on a helper thread leaves the test thread free to drain; the flag falls only
        // after the last post.
        for (auto& p : producers) p.join();
        producing = false;
    });
    size_t ran = 0;
    while (producing.load()) ran += queue.Drain();
    joiner.join();
    // Jobs posted after the loop's last Drain but before it saw the flag fall are still queued, so
    // one more pass is needed to reach 4 * 1000.
    ran += queue.Drain();
    EXPECT_EQ(ran, 4000u);
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), 1000u);
        for (int i = 0; i < 1000; ++i) EXPECT_EQ(list[static_cast<size_t>(i)], i);
    }
}

TEST(MainThreadQueue, CloseDropsPendingAndLaterPosts) {
    MainThreadQueue queue;
    int ran = 0;
    queue.Post([&] { ++ran; });
    std::thread other([&] { queue.Close(); });
    // The join puts Close before the second Post, so the first job is surely pending at the close
    // and the second surely late.
    other.join();
    queue.Post([&] { ++ran; });
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace platform
