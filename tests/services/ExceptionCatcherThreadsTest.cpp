// Eight threads log at once, errors mixed in: every file must hold whole entries in logging order,
// never more than a hundred, and nothing may deadlock. Also run under ThreadSanitizer.
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "services/capture/ExceptionCatcher.h"
#include "ServicesTestSupport.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;

TEST(ExceptionCatcherThreadsTest, ConcurrentLoggingWritesWholeFilesInOrder) {
    // Each thread logs 10,000 / 250 = 40 errors, so eight threads must leave 320 files. The same
    // product sets the number of files kept.
    constexpr int kThreads = 8, kLines = 10'000, kErrorEvery = 250;
    test::SimWorld sim("catcher-threads");
    // Every file is kept, so each one can be checked.
    auto* catcher = sim.Add<ExceptionCatcher>("ExceptionCatcher", size_t(kThreads * (kLines / kErrorEvery)));
    // A new second for every file, so no file replaces another and each one can be checked.
    std::atomic<long> seconds{1'800'000'000};
    // The atomic increment hands each call a different second, even when several threads ask at
    // once.
    catcher->SetClock([&] { return std::chrono::system_clock::from_time_t(seconds++); });

    std::atomic<bool> done{false};
    // Needs no atomic: the watcher alone writes it, and the main thread reads it after joining the
    // watcher.
    size_t maxQueue = 0;
    std::thread watcher([&] {
        while (!done) maxQueue = std::max(maxQueue, catcher->logQueueCount());
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            const platform::LogType errorKinds[] = {platform::LogType::Error, platform::LogType::Assert,
                                                    platform::LogType::Exception};
            for (int i = 0; i < kLines; ++i) {
                const std::string text = "t" + std::to_string(t) + " n" + std::to_string(i);
                // The first error is at i = 249 and the next at 499 and 749. Dividing by 250 gives
                // 0, 1 and 2, so Error, Assert and Exception take turns.
                const bool error = i % kErrorEvery == kErrorEvery - 1;
                platform::LogType type = error ? errorKinds[(i / kErrorEvery) % 3]
                                               : (i % 7 == 0 ? platform::LogType::Warning : platform::LogType::Log);
                platform::Log::Write(type, text, "s" + std::to_string(t));
            }
        });
    }
    for (auto& th : threads) th.join();
    // Set after the writers have finished, so the watcher samples the queue during the whole load.
    // Without it the watcher would not stop and the next join would hang.
    done = true;
    watcher.join();
    EXPECT_LE(maxQueue, ExceptionCatcher::kCapacity);
    // With 80,000 entries logged, the queue must end up exactly full.
    EXPECT_EQ(catcher->logQueueCount(), ExceptionCatcher::kCapacity);

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(sim.data))
        if (e.path().filename().string().rfind("Logs-", 0) == 0) files.push_back(e.path());
    // A smaller number would mean that one file had replaced another or that an error had written
    // none.
    ASSERT_EQ(files.size(), size_t(kThreads * (kLines / kErrorEvery)));

    // The groups are level, thread, line number and the thread again from the stack trace. One
    // digit is enough for threads 0 to 7.
    const std::regex entry(R"((Error|Assert|Warning|Log|Exception)\ncondition: t(\d) n(\d+)\nstackTrace: s(\d)\n\n)");
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int entries = 0;
        int last[kThreads];
        // Line numbers start at 0, so -1 lets a thread's first line pass the greater-than check.
        std::fill(std::begin(last), std::end(last), -1);
        std::string lastLevel;
        size_t consumed = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
            const std::smatch& m = *it;
            // The iterator skips text that does not match, so each match must begin where the last
            // one ended. Otherwise torn entries would go unnoticed.
            ASSERT_EQ(size_t(m.position(0)), consumed) << file << ": stray bytes before entry " << entries;
            consumed += m.length(0);
            const int thread = std::stoi(m[2]), n = std::stoi(m[3]);
            // Message and trace name the same thread unless parts of two entries were mixed.
            ASSERT_EQ(std::stoi(m[4]), thread) << file;
            // Numbers must rise within each thread. Gaps are fine, as a file may start in the
            // middle, and the order between threads is left open.
            ASSERT_GT(n, last[thread]) << file << ": thread " << thread << " out of order";
            last[thread] = n;
            lastLevel = m[1];
            ++entries;
        }
        ASSERT_EQ(consumed, text.size()) << file << ": trailing bytes";
        ASSERT_GE(entries, 1);
        ASSERT_LE(entries, int(ExceptionCatcher::kCapacity)) << file;
        ASSERT_TRUE(lastLevel == "Error" || lastLevel == "Assert" || lastLevel == "Exception")
            << file << ": the newest entry is the error that wrote it";
    }
}

}  // namespace
}  // namespace tavimoor
