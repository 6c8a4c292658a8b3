/*
 * Checks date and time-span arithmetic, text formatting, Unix and local-zone conversion, and the
 * limits of the tick range. Most checks build a date with at(), apply one operation and compare
 * the formatted text, so a formatting error can show up in the arithmetic tests too. Failures come
 * in two kinds that the tests keep apart: a result that is no valid date throws std::out_of_range,
 * and a span that does not fit in 64-bit ticks throws std::overflow_error. The zone test changes
 * the process-wide TZ variable and puts it back at its end.
 */
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Parts left out are zero. The values go to the constructor unchecked, so its own range checks are
// what the refusal tests meet.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) { return DateTime(y, mo, d, h, mi, s, ms); }

TEST(DateTime, ArithmeticAcrossMonthEndsLeapDaysAndYears) {
    struct Case {
        const char* what;
        DateTime got;
        const char* expected;
    };
    // Month and year steps keep the day if the target month has it and otherwise take that month's
    // last day: 13 months back from 2024-03-31 is February 2023, so 31 becomes 28. Day steps count
    // real time, so 1.5 days are 36 hours.
    const Case cases[] = {
        {"Jan 31 + 1 month in a leap year", at(2024, 1, 31).AddMonths(1), "2024-02-29 00:00:00"},
        {"Jan 31 + 1 month in a common year", at(2023, 1, 31).AddMonths(1), "2023-02-28 00:00:00"},
        {"leap day + 1 year", at(2024, 2, 29).AddYears(1), "2025-02-28 00:00:00"},
        {"leap day + 4 years", at(2024, 2, 29).AddYears(4), "2028-02-29 00:00:00"},
        {"an hour into the leap day", at(2024, 2, 28, 23, 30).AddHours(1), "2024-02-29 00:30:00"},
        {"the day after the leap day", at(2024, 2, 29, 12).AddDays(1), "2024-03-01 12:00:00"},
        {"no leap day in 1900", at(1900, 2, 28).AddDays(1), "1900-03-01 00:00:00"},
        {"a leap day in 2000", at(2000, 2, 28).AddDays(1), "2000-02-29 00:00:00"},
        {"a second into the new year", at(2024, 12, 31, 23, 59, 59).AddSeconds(1), "2025-01-01 00:00:00"},
        {"back over a month end", at(2024, 3, 1).AddMinutes(-1), "2024-02-29 23:59:00"},
        {"months backwards over a year", at(2024, 3, 31).AddMonths(-13), "2023-02-28 00:00:00"},
        {"a fraction of a day", at(2024, 1, 1).AddDays(1.5), "2024-01-02 12:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.ToString(), c.expected) << c.what;

    EXPECT_EQ((at(2024, 3, 1) - at(2024, 2, 1)).TotalDays(), 29);
    EXPECT_EQ((at(2023, 3, 1) - at(2023, 2, 1)).TotalDays(), 28);
    EXPECT_EQ(at(2024, 2, 29).DayOfWeekValue(), DayOfWeek::Thursday);
    EXPECT_EQ(at(1, 1, 1).DayOfWeekValue(), DayOfWeek::Monday);
    EXPECT_EQ(at(2024, 12, 31).DayOfYear(), 366);
    EXPECT_EQ(at(2023, 12, 31).DayOfYear(), 365);
    EXPECT_LT(at(2024, 2, 29), at(2024, 3, 1));
    EXPECT_EQ(at(2024, 2, 29, 13, 5).Date(), at(2024, 2, 29));
}

TEST(DateTime, FormatsEveryToken) {
    // One-digit month and day, an afternoon hour and 67 ms make padded and unpadded tokens differ:
    // d gives 9 and dd 09, HH gives 15 and hh 03, fff gives 067.
    const DateTime t = at(2024, 2, 9, 15, 4, 5, 67);
    EXPECT_EQ(t.ToString("yyyy-MM-dd HH:mm:ss.fff"), "2024-02-09 15:04:05.067");
    EXPECT_EQ(t.ToString("yy/M/d H:m:s"), "24/2/9 15:4:5");
    EXPECT_EQ(t.ToString("dddd, MMMM d"), "Friday, February 9");
    EXPECT_EQ(t.ToString("ddd MMM dd"), "Fri Feb 09");
    EXPECT_EQ(t.ToString("hh:mm tt"), "03:04 PM");
    // Midnight is hour 12 on the 12-hour clock, and a single t prints just the first letter of AM.
    EXPECT_EQ(at(2024, 1, 1, 0, 30).ToString("h:mm t"), "12:30 A");
    // Quoted text and a letter after a backslash are copied as they are; the d between them is
    // still a token.
    EXPECT_EQ(t.ToString("'day' d \\d"), "day 9 d");
    // The fraction is printed as seven digits of ticks, so 500 ms are 5000000. The next check
    // shows that a zero fraction is left out and that the minus sign stands once, in front.
    EXPECT_EQ(TimeSpan::FromParts(1, 2, 3, 4, 500).ToString(), "1.02:03:04.5000000");
    EXPECT_EQ((at(2024, 1, 1) - at(2024, 1, 1, 0, 0, 30)).ToString(), "-00:00:30");
}

TEST(DateTime, UnixTimeAndTheLocalZone) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ToString(), "1970-01-01 00:00:00");
    const DateTime leap = DateTime::FromUnixSeconds(1709164800);
    EXPECT_EQ(leap.ToString(), "2024-02-29 00:00:00");
    EXPECT_EQ(leap.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(leap.ToUnixSeconds(), 1709164800);
    // Whole seconds, rounded down on both sides of the epoch.
    const std::pair<int64_t, int64_t> unixCases[] = {{15'000'000, 1}, {5'000'000, 0}, {-5'000'000, -1}, {-10'000'000, -1}, {-15'000'000, -2}};
    for (const auto& [ticksFromEpoch, seconds] : unixCases)
        EXPECT_EQ(DateTime::FromUnixSeconds(0).Add(TimeSpan(ticksFromEpoch)).ToUnixSeconds(), seconds) << ticksFromEpoch;
    EXPECT_EQ(DateTime::FromUnixMilliseconds(1500).ToString("ss.fff"), "01.500");

    // A POSIX zone rule needs no zone database: US Eastern, summer time from the second Sunday of March.
    const char* old = std::getenv("TZ");
    // Copied, since the setenv() below may invalidate the text getenv() pointed to; afterwards the
    // pointer serves just to tell unset from set.
    const std::string saved = old ? old : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // Makes the C library take up the new TZ value before the conversions.
    tzset();
    // One minute apart in UTC: 06:59 less 5 hours is 01:59, and 07:00 less 4 hours is 03:00, so no
    // local time from 02:00 to 02:59 exists that day.
    const DateTime before = DateTime(2024, 3, 10, 6, 59, 0, 0, DateTimeKind::Utc).ToLocalTime();
    const DateTime after = DateTime(2024, 3, 10, 7, 0, 0, 0, DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(before.ToString("HH:mm"), "01:59");
    EXPECT_EQ(after.ToString("HH:mm"), "03:00") << "the clocks went forward";
    EXPECT_EQ(after.ToUniversalTime().ToString("HH:mm"), "07:00");
    EXPECT_EQ(DateTime(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Local).ToUniversalTime().ToString("HH:mm"), "16:00");
    // A variable that was unset is removed again rather than set to empty, and the second tzset()
    // applies that for later tests.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(DateTime, PartsOutOfRangeAreRefused) {
    EXPECT_THROW(at(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(at(2024, 13, 1), std::out_of_range);
    EXPECT_THROW(at(2024, 1, 1, 24), std::out_of_range);
    EXPECT_THROW(at(0, 1, 1), std::out_of_range);
    EXPECT_THROW(at(9999, 12, 31).AddDays(1), std::out_of_range);
    EXPECT_THROW(at(1, 1, 1).AddSeconds(-1), std::out_of_range);
    EXPECT_THROW(at(2024, 1, 1).AddYears(8000), std::out_of_range);
    // A span has no calendar limits, so this fails on the size of its ticks and throws a different
    // type from the dates above.
    EXPECT_THROW(TimeSpan::FromDays(1e300), std::overflow_error);
    // A millisecond is 10,000 ticks, so 9,999 more reach the last tick of the year 9999 and one
    // further leaves the range.
    EXPECT_EQ(at(9999, 12, 31, 23, 59, 59, 999).Add(TimeSpan(9999)).Ticks(), DateTime::kMaxTicks) << "the last tick";
    EXPECT_THROW(at(9999, 12, 31, 23, 59, 59, 999).Add(TimeSpan(10000)), std::out_of_range);
}

// Values whose ticks would leave 64 bits are errors, not wrapped dates (the ubsan build of this
// test traps a signed overflow).
TEST(DateTime, ValuesBeyondTheTicksAreRefusedNotWrapped) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
    const TimeSpan longest(kMax), shortest(std::numeric_limits<int64_t>::min());
    // The smallest 64-bit value has no positive counterpart, so negating the shortest span
    // overflows, and so does subtracting it from a date.
    const std::vector<std::pair<const char*, std::function<void()>>> overflows = {
        {"a span of days past the ticks", [&] { TimeSpan::FromParts(kMax32, 0, 0, 0); }},
        {"parts that add up past the ticks", [&] { TimeSpan::FromParts(10'000'000, kMax32, kMax32, kMax32, kMax32); }},
        {"a sum", [&] { (void)(longest + TimeSpan(1)); }},
        {"a difference", [&] { (void)(shortest - TimeSpan(1)); }},
        {"a negation", [&] { (void)(-shortest); }},
        {"a date less the shortest span", [&] { (void)(at(2024, 1, 1) - shortest); }},
    };
    for (const auto& [what, f] : overflows) EXPECT_THROW(f(), std::overflow_error) << what;

    // 2^53 ms times 10,000 ticks exceeds 64 bits, yet the expected error is still out_of_range.
    // One ms past 9999 does fit in 64 bits and is refused by the date range instead.
    const std::vector<std::pair<const char*, std::function<void()>>> outside = {
        {"2^53 ms", [] { DateTime::FromUnixMilliseconds(int64_t(1) << 53); }},
        {"-2^53 ms", [] { DateTime::FromUnixMilliseconds(-(int64_t(1) << 53)); }},
        {"the largest ms", [&] { DateTime::FromUnixMilliseconds(kMax); }},
        {"the smallest ms", [] { DateTime::FromUnixMilliseconds(std::numeric_limits<int64_t>::min()); }},
        {"one ms past 9999", [] { DateTime::FromUnixMilliseconds(253'402'300'800'000); }},
        {"one ms before year 1", [] { DateTime::FromUnixMilliseconds(-62'135'596'800'001); }},
        {"the most years", [] { at(2024, 1, 1).AddYears(kMax32); }},
        {"the fewest years", [] { at(2024, 1, 1).AddYears(std::numeric_limits<int32_t>::min()); }},
    };
    for (const auto& [what, f] : outside) EXPECT_THROW(f(), std::out_of_range) << what;

    // The last and first milliseconds accepted, each one step inside a refused value above.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(253'402'300'799'999).ToString("yyyy-MM-dd HH:mm:ss.fff"), "9999-12-31 23:59:59.999");
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-62'135'596'800'000).ToString(), "0001-01-01 00:00:00");
    // Parts may differ in sign and are summed: minus one day plus 1 ms is -863,999,990,000 ticks.
    EXPECT_EQ(TimeSpan::FromParts(-1, 0, 0, 0, 1).Ticks(), -TimeSpan::kTicksPerDay + TimeSpan::kTicksPerMillisecond);
}

}  // namespace
}  // namespace platform
