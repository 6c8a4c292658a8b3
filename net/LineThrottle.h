#pragma once
// Keeps a flood of alike network log lines down to one line per kind per second. The first line of
// a kind is written as it comes, at its own level; while lines of that kind keep coming, one
// warning a second gives the latest of them and how many were left out. A kind that stays quiet for
// a whole second starts afresh. The repeats are warnings so that a flood of errors makes the log
// capture write one file, not one a second for as long as the flood lasts.
//
// Thread-safe: lines come from the I/O thread that reads a connection, Flush from the main thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavimoor {

class LineThrottle {
public:
    using Clock = std::chrono::steady_clock;
    enum class Level { Warning, Error };

    // At most `maxKinds` kinds are told apart; lines of further kinds share one kind per level.
    explicit LineThrottle(Clock::duration window = std::chrono::seconds(1), std::size_t maxKinds = 64)
        : m_Window(window), m_MaxKinds(maxKinds) {}

    // Writes `text` through NetTool now, or counts it for a later line of its kind.
    void Log(std::string_view kind, Level level, std::string text, Clock::time_point now = Clock::now());

    // Writes the pending count of every kind whose second has passed, and forgets quiet kinds.
    void Flush(Clock::time_point now = Clock::now());
    // True while some kind is remembered, so Flush has work within the next second; costs no lock.
    bool Pending() const { return m_Pending.load(std::memory_order_relaxed); }

    // The text of the warning that stands for `leftOut` lines like `latest`.
    static std::string Summary(std::string_view latest, uint64_t leftOut);

private:
    struct Kind {
        Clock::time_point since;  // when the kind's last line was written
        uint64_t leftOut = 0;     // lines counted since then
        std::string latest;       // the newest of them
    };
    struct Line {
        Level level;
        std::string text;
    };
    static void write(const std::vector<Line>& lines);

    const Clock::duration m_Window;
    const std::size_t m_MaxKinds;
    std::mutex m_Lock;
    std::unordered_map<std::string, Kind> m_Kinds;  // guarded by m_Lock
    std::atomic<bool> m_Pending{false};             // !m_Kinds.empty(), written under m_Lock
};

}  // namespace tavimoor
