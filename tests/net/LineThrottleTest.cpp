// Alike network log lines: the first of a kind as it comes, then one warning a second with the
// count of the ones left out, and a fresh start after a quiet second.
#include "net/LineThrottle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetTool.h"
#include "tests/net/LogCapture.h"

namespace tavimoor {
namespace {

using platform::LogType;
using Level = LineThrottle::Level;
using namespace std::chrono_literals;

// Replays timed steps against a throttle and compares the captured log lines, type and text, with
// the ones expected. A step either logs a line or flushes. Each case is a table row that gets its
// own capture and throttle, so no counts or lines carry over to the next.
TEST(LineThrottle, OneLinePerKindPerSecondWithTheCountOfTheRest) {
    struct Step {
        int ms;  // time of the step
        const char* kind;  // nullptr: Flush
        // The defaults let a flush step be written as just a time and nullptr; level and text are
        // not read then.
        Level level = Level::Error;
        std::string text = {};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<test::LogLine> written;  // without the prefix
    };
    // The capture keeps whole lines and the comparison is exact, so the expected texts below carry
    // this prefix too.
    const std::string p(NetTool::kPrefix);
    // In the flood, x1 opens the second, x2 and x3 are held back, and x4 at 1000 goes out as the
    // summary with count 2, not counting itself. x5 waits until the flush at 2000, since 1999 is 1
    // ms short. Nothing is held at 3100, so x6 appears at its own level again.
    const Case cases[] = {
        {"a single line is written at its own level",
         {{0, "a", Level::Error, "x1"}, {2000, nullptr}},
         {{LogType::Error, p + "x1"}}},
        {"a flood: the first line, then one warning a second with the latest and the count",
         {{0, "a", Level::Error, "x1"}, {10, "a", Level::Error, "x2"}, {20, "a", Level::Error, "x3"},
          {1000, "a", Level::Error, "x4"}, {1500, "a", Level::Error, "x5"}, {1999, nullptr}, {2000, nullptr},
          {2100, nullptr}, {3100, nullptr}, {3200, "a", Level::Error, "x6"}},
         {{LogType::Error, p + "x1"}, {LogType::Warning, p + LineThrottle::Summary("x4", 2)},
          {LogType::Warning, p + LineThrottle::Summary("x5", 1)}, {LogType::Error, p + "x6"}}},
        {"kinds are counted apart",
         {{0, "a", Level::Error, "a1"}, {1, "b", Level::Warning, "b1"}, {2, "a", Level::Error, "a2"},
          {3, "b", Level::Warning, "b2"}, {4, "b", Level::Warning, "b3"}, {1000, nullptr}, {1001, nullptr}},
         {{LogType::Error, p + "a1"}, {LogType::Warning, p + "b1"}, {LogType::Warning, p + LineThrottle::Summary("a2", 1)},
          {LogType::Warning, p + LineThrottle::Summary("b3", 2)}}},
        {"a line a second apart from the last is written as it comes",
         {{0, "a", Level::Error, "x1"}, {1000, "a", Level::Error, "x2"}},
         {{LogType::Error, p + "x1"}, {LogType::Error, p + "x2"}}},
        {"beyond the kinds told apart, the rest share one kind per level",
         {{0, "a", Level::Error, "a"}, {0, "b", Level::Error, "b"}, {0, "c", Level::Error, "c"},
          {0, "d", Level::Error, "d"}, {0, "e", Level::Warning, "e"}, {0, "f", Level::Warning, "f"}, {1000, nullptr}},
         {{LogType::Error, p + "a"}, {LogType::Error, p + "b"}, {LogType::Error, p + "c"}, {LogType::Warning, p + "e"},
          {LogType::Warning, p + LineThrottle::Summary("d", 1)}, {LogType::Warning, p + LineThrottle::Summary("f", 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Two kinds are told apart here: in the last case a and b take both places, so c and d
        // share the Error kind and e and f the Warning one.
        LineThrottle throttle(1s, 2);
        // The clock is read once and steps are offsets from it, so the test never sleeps and
        // boundaries are exact to the millisecond.
        const auto start = LineThrottle::Clock::now();
        for (const Step& s : c.steps) {
            const auto now = start + std::chrono::milliseconds(s.ms);
            if (s.kind == nullptr) throttle.Flush(now);
            else throttle.Log(s.kind, s.level, s.text, now);
        }
        auto lines = log.Lines();
        // Four lines come straight from Log in call order; only the two summaries from the single
        // flush need sorting.
        if (std::string_view(c.name).starts_with("beyond")) {
            // Flush walks kinds in no set order.
            std::sort(lines.begin() + 4, lines.end(), [](const auto& x, const auto& y) { return x.text < y.text; });
        }
        // Stops the test on a mismatch, as the loop indexes both lists.
        ASSERT_EQ(lines.size(), c.written.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].type, c.written[i].type) << i;
            EXPECT_EQ(lines[i].text, c.written[i].text) << i;
        }
    }
}

}  // namespace
}  // namespace tavimoor
