#pragma once
// Calendar date-time values for scripts: a count of 100-nanosecond ticks since 0001-01-01 00:00:00
// in the proleptic Gregorian calendar, with a kind that says whether the value is universal time or
// the device's local time. Arithmetic keeps the kind; comparisons compare ticks only.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class TimeSpan {
public:
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    // Days, hours, minutes, seconds and milliseconds added together (any may be negative); throws
    // std::overflow_error beyond the range of ticks.
    static TimeSpan FromParts(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds = 0);
    // Throws std::overflow_error outside the range of ticks, and for a NaN.
    static TimeSpan FromDays(double v);
    static TimeSpan FromHours(double v);
    static TimeSpan FromMinutes(double v);
    static TimeSpan FromSeconds(double v);
    static TimeSpan FromMilliseconds(double v);

    int64_t Ticks() const { return ticks_; }
    // The parts of the span, each with the span's sign (-1.5 days: Days -1, Hours -12).
    int32_t Days() const { return static_cast<int32_t>(ticks_ / kTicksPerDay); }
    int32_t Hours() const { return static_cast<int32_t>(ticks_ / kTicksPerHour % 24); }
    int32_t Minutes() const { return static_cast<int32_t>(ticks_ / kTicksPerMinute % 60); }
    int32_t Seconds() const { return static_cast<int32_t>(ticks_ / kTicksPerSecond % 60); }
    int32_t Milliseconds() const { return static_cast<int32_t>(ticks_ / kTicksPerMillisecond % 1000); }
    double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / kTicksPerMillisecond; }

    // "[-][d.]hh:mm:ss[.fffffff]", the fraction only when there is one.
    std::string ToString() const;

    // Throw std::overflow_error where the ticks would leave their 64-bit range.
    TimeSpan operator+(TimeSpan o) const;
    TimeSpan operator-(TimeSpan o) const;
    TimeSpan operator-() const;
    friend auto operator<=>(const TimeSpan&, const TimeSpan&) = default;

private:
    int64_t ticks_ = 0;
};

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek : int32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;
    // Throws std::out_of_range outside 0..kMaxTicks.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws std::out_of_range for a part outside its range (month 1-12, day within the month, ...).
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0, int32_t second = 0,
             int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime Now();
    static DateTime UtcNow();
    // Universal time of a Unix time (seconds since 1970-01-01 00:00:00 UTC; a fraction is kept).
    static DateTime FromUnixSeconds(double seconds);
    // Throws std::out_of_range for an instant outside 0001-01-01..9999-12-31.
    static DateTime FromUnixMilliseconds(int64_t milliseconds);
    static bool IsLeapYear(int32_t year);
    // Throws std::out_of_range for a month outside 1-12 or a year outside 1-9999.
    static int32_t DaysInMonth(int32_t year, int32_t month);

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    int32_t Year() const;
    int32_t Month() const;
    int32_t Day() const;
    int32_t Hour() const { return static_cast<int32_t>(ticks_ / TimeSpan::kTicksPerHour % 24); }
    int32_t Minute() const { return static_cast<int32_t>(ticks_ / TimeSpan::kTicksPerMinute % 60); }
    int32_t Second() const { return static_cast<int32_t>(ticks_ / TimeSpan::kTicksPerSecond % 60); }
    int32_t Millisecond() const { return static_cast<int32_t>(ticks_ / TimeSpan::kTicksPerMillisecond % 1000); }
    DayOfWeek DayOfWeekValue() const;
    int32_t DayOfYear() const;
    DateTime Date() const;
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::kTicksPerDay); }

    // Each throws std::out_of_range when the result leaves 0001-01-01..9999-12-31.
    DateTime Add(TimeSpan span) const;
    DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
    DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
    DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
    // Calendar months: the day is clamped to the end of the new month (Jan 31 + 1 month = Feb 28/29).
    DateTime AddMonths(int32_t months) const;
    DateTime AddYears(int32_t years) const;

    // Local values convert through the device's time zone at that instant; Unspecified counts as
    // local for ToUniversalTime and as universal for ToLocalTime.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    // Whole seconds since the Unix epoch of the universal form, rounded down (as Unix time counts:
    // half a second before the epoch is -1), so that it fits integer fields as it is.
    int64_t ToUnixSeconds() const;

    // Custom format: yyyy yy MMMM MMM MM M dddd ddd dd d HH H hh h mm m ss s fff ff f tt, text in
    // 'quotes' or after a backslash as it is, any other character as it is. The default
    // "yyyy-MM-dd HH:mm:ss". English month and day names.
    std::string ToString(std::string_view format = "yyyy-MM-dd HH:mm:ss") const;

    TimeSpan operator-(const DateTime& o) const { return TimeSpan(ticks_ - o.ticks_); }
    DateTime operator+(TimeSpan s) const { return Add(s); }
    DateTime operator-(TimeSpan s) const { return Add(-s); }
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

private:
    DateTime addMonths(int64_t months) const;

    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace platform
