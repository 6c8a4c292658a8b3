/*
 * Does date and time arithmetic on 64-bit counts of 100-nanosecond ticks: a TimeSpan is a signed
 * length, a DateTime counts from 0001-01-01 and carries a kind. Calendar fields are not stored;
 * civilOf derives them from the ticks when asked, and the constructor from parts goes the other
 * way through daysFromCivil. Span arithmetic reports overflow as std::overflow_error, while dates
 * beyond the years 1 to 9999 raise std::out_of_range. Conversion between local and universal time
 * goes through the system's time zone.
 */
#include "platform/core/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace platform {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 719'162;
constexpr const char* kOutsideCalendar = "DateTime: the result is outside 0001-01-01..9999-12-31";
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because DayOfWeekValue, which indexes this table, gives 0 for Sunday.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian; after H. Hinnant's
// well-known algorithms, exact over the whole range).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is taken to start in March, so that the leap day falls at its end; January and
    // February belong to the year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
    // doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int32_t year, month, day;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Day 135080 of an era gives (135080 - 92 + 3
    // - 0) / 365 = 369, and then doy 306.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March: doy 306 gives mp 10, so day 1 of month 1, and the year goes up by
    // one again for January and February.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int32_t>(era * 400 + yoe + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

// A DateTime's ticks are never negative, so the truncating division gives the whole days elapsed.
Civil civilOf(int64_t ticks) { return civilFromDays(ticks / TimeSpan::kTicksPerDay - kUnixEpochDays); }

// Tick arithmetic that cannot wrap: a result beyond the 64-bit range of ticks is an error.
[[noreturn]] void spanOutOfRange() { throw std::overflow_error("TimeSpan: the value is out of range"); }
int64_t addTicks(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) spanOutOfRange();
    return sum;
}
int64_t mulTicks(int64_t count, int64_t ticksPerUnit) {
    int64_t product;
    if (__builtin_mul_overflow(count, ticksPerUnit, &product)) spanOutOfRange();
    return product;
}

TimeSpan spanOf(double value, int64_t ticksPerUnit) {
    const double ticks = std::round(value * static_cast<double>(ticksPerUnit));
    // Written as a negated comparison so that NaN is refused too; the bound lies just under 2^63,
    // which keeps the cast below defined.
    if (!(std::fabs(ticks) < 9.2e18)) spanOutOfRange();
    return TimeSpan(static_cast<int64_t>(ticks));
}

// The device's offset from universal time at a Unix time, in seconds.
int64_t localOffset(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

int64_t unixSecondsOf(int64_t ticks) {
    return ticks / TimeSpan::kTicksPerSecond - kUnixEpochDays * 86400;
}

void pad(std::string& out, int64_t v, int width) {
    char buf[24];
    // The width is a minimum: 5 at width 2 gives 05, while 123 stays 123.
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out += buf;
}

}  // namespace

// ---- TimeSpan -----------------------------------------------------------------------------------

TimeSpan TimeSpan::FromParts(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) {
    // Parts may be negative or exceed their usual range: 25 hours count as a day and an hour. Each
    // step is checked, so an intermediate overflow throws even if a later part would bring the sum
    // back.
    int64_t ticks = mulTicks(days, kTicksPerDay);
    ticks = addTicks(ticks, mulTicks(hours, kTicksPerHour));
    ticks = addTicks(ticks, mulTicks(minutes, kTicksPerMinute));
    ticks = addTicks(ticks, mulTicks(seconds, kTicksPerSecond));
    return TimeSpan(addTicks(ticks, mulTicks(milliseconds, kTicksPerMillisecond)));
}

TimeSpan TimeSpan::operator+(TimeSpan o) const { return TimeSpan(addTicks(ticks_, o.ticks_)); }

TimeSpan TimeSpan::operator-(TimeSpan o) const {
    int64_t difference;
    if (__builtin_sub_overflow(ticks_, o.ticks_, &difference)) spanOutOfRange();
    return TimeSpan(difference);
}

TimeSpan TimeSpan::operator-() const {
    if (ticks_ == std::numeric_limits<int64_t>::min()) spanOutOfRange();
    return TimeSpan(-ticks_);
}

TimeSpan TimeSpan::FromDays(double v) { return spanOf(v, kTicksPerDay); }
TimeSpan TimeSpan::FromHours(double v) { return spanOf(v, kTicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double v) { return spanOf(v, kTicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double v) { return spanOf(v, kTicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double v) { return spanOf(v, kTicksPerMillisecond); }

std::string TimeSpan::ToString() const {
    std::string out;
    // Adding 1 before negating keeps the lowest 64-bit value in range; the 1 is put back after the
    // cast to unsigned.
    uint64_t t = ticks_ < 0 ? static_cast<uint64_t>(-(ticks_ + 1)) + 1 : static_cast<uint64_t>(ticks_);
    if (ticks_ < 0) out += '-';
    // The days and the fraction appear only when not zero: 90061.5 seconds give
    // 1.01:01:01.5000000.
    const uint64_t days = t / kTicksPerDay;
    if (days > 0) out += std::to_string(days) + ".";
    pad(out, static_cast<int64_t>(t / kTicksPerHour % 24), 2);
    out += ':';
    pad(out, static_cast<int64_t>(t / kTicksPerMinute % 60), 2);
    out += ':';
    pad(out, static_cast<int64_t>(t / kTicksPerSecond % 60), 2);
    if (const uint64_t fraction = t % kTicksPerSecond; fraction != 0) {
        out += '.';
        pad(out, static_cast<int64_t>(fraction), 7);
    }
    return out;
}

// ---- DateTime -----------------------------------------------------------------------------------

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > kMaxTicks) throw std::out_of_range("DateTime: the ticks are out of range");
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t millisecond, DateTimeKind kind)
    : kind_(kind) {
    // DaysInMonth also checks the year and month, so daysFromCivil below sees only real dates.
    if (day < 1 || day > DaysInMonth(year, month)) throw std::out_of_range("DateTime: day " + std::to_string(day) + " is not in the month");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        throw std::out_of_range("DateTime: the time of day is out of range");
    const int64_t days = daysFromCivil(year, month, day) + kUnixEpochDays;
    ticks_ = days * TimeSpan::kTicksPerDay + hour * TimeSpan::kTicksPerHour + minute * TimeSpan::kTicksPerMinute +
             second * TimeSpan::kTicksPerSecond + millisecond * TimeSpan::kTicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return DateTime(ticks + kUnixEpochDays * TimeSpan::kTicksPerDay, DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::FromUnixSeconds(double seconds) {
    // A value too large for a TimeSpan, or NaN, throws std::overflow_error; one that merely leaves
    // the calendar throws std::out_of_range from Add.
    return DateTime(kUnixEpochDays * TimeSpan::kTicksPerDay, DateTimeKind::Utc).Add(TimeSpan::FromSeconds(seconds));
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    // Beyond ±kMaxTicks in milliseconds no instant of the calendar is meant, and the ticks would wrap.
    constexpr int64_t kReach = kMaxTicks / TimeSpan::kTicksPerMillisecond;
    if (milliseconds > kReach || milliseconds < -kReach) throw std::out_of_range(kOutsideCalendar);
    return DateTime(kUnixEpochDays * TimeSpan::kTicksPerDay, DateTimeKind::Utc).Add(TimeSpan(milliseconds * TimeSpan::kTicksPerMillisecond));
}

bool DateTime::IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
    if (year < 1 || year > 9999) throw std::out_of_range("DateTime: year " + std::to_string(year) + " is out of range");
    if (month < 1 || month > 12) throw std::out_of_range("DateTime: month " + std::to_string(month) + " is out of range");
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int32_t DateTime::Year() const { return civilOf(ticks_).year; }
int32_t DateTime::Month() const { return civilOf(ticks_).month; }
int32_t DateTime::Day() const { return civilOf(ticks_).day; }

// For 1970-01-01, 719162 days have passed, and 719163 % 7 is 4, Thursday.
DayOfWeek DateTime::DayOfWeekValue() const {
    // 0001-01-01 was a Monday.
    return static_cast<DayOfWeek>((ticks_ / TimeSpan::kTicksPerDay + 1) % 7);
}

int32_t DateTime::DayOfYear() const {
    const Civil c = civilOf(ticks_);
    // 1 March 2024 is 60 days after 1 January, so the result is 61.
    return static_cast<int32_t>(daysFromCivil(c.year, c.month, c.day) - daysFromCivil(c.year, 1, 1)) + 1;
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::kTicksPerDay, kind_); }

DateTime DateTime::Add(TimeSpan span) const {
    const int64_t s = span.Ticks();
    if ((s > 0 && ticks_ > kMaxTicks - s) || (s < 0 && ticks_ < -s))
        throw std::out_of_range(kOutsideCalendar);
    return DateTime(ticks_ + s, kind_);
}

// Widened before the multiplication, which could overflow 32 bits. 29 February lands on the 28th
// in a common year.
DateTime DateTime::AddYears(int32_t years) const { return addMonths(static_cast<int64_t>(years) * 12); }

DateTime DateTime::AddMonths(int32_t months) const { return addMonths(months); }

DateTime DateTime::addMonths(int64_t months) const {
    const Civil c = civilOf(ticks_);
    // Months are counted from year 0. For 2024-01-31 plus one month, total is 24289, giving year
    // 2024 and remainder 1, so February, and the day is cut from 31 to 29.
    const int64_t total = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
    const int64_t year = total / 12;
    const int32_t month = static_cast<int32_t>(total % 12) + 1;
    // Must come before DaysInMonth and the narrowing casts of the year; a negative total, whose
    // remainder may give no valid month, ends here as well.
    if (year < 1 || year > 9999) throw std::out_of_range(kOutsideCalendar);
    const int32_t day = std::min(c.day, DaysInMonth(static_cast<int32_t>(year), month));
    DateTime date(static_cast<int32_t>(year), month, day, 0, 0, 0, 0, kind_);
    return DateTime(date.ticks_ + ticks_ % TimeSpan::kTicksPerDay, kind_);
}

DateTime DateTime::ToUniversalTime() const {
    // Every kind other than Utc is read as local time; ToLocalTime likewise reads every kind other
    // than Local as universal time.
    if (kind_ == DateTimeKind::Utc) return *this;
    // The offset at the local time read as if it were universal is right except within an hour of
    // a change of offset; a second look at the corrected instant settles those.
    int64_t offset = localOffset(unixSecondsOf(ticks_));
    // Take a zone going from +1 to +2 hours at 01:00 universal time: local 01:30 first finds +2,
    // then at 23:30 the day before finds +1, giving 00:30.
    offset = localOffset(unixSecondsOf(ticks_) - offset);
    return DateTime(ticks_ - offset * TimeSpan::kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    const int64_t offset = localOffset(unixSecondsOf(ticks_));
    return DateTime(ticks_ + offset * TimeSpan::kTicksPerSecond, DateTimeKind::Local);
}

int64_t DateTime::ToUnixSeconds() const {
    const int64_t ticks = ToUniversalTime().ticks_ - kUnixEpochDays * TimeSpan::kTicksPerDay;
    const int64_t seconds = ticks / TimeSpan::kTicksPerSecond;
    // Rounds down rather than toward zero: half a second before 1970 gives -1, not 0.
    return ticks % TimeSpan::kTicksPerSecond < 0 ? seconds - 1 : seconds;
}

std::string DateTime::ToString(std::string_view format) const {
    const Civil c = civilOf(ticks_);
    std::string out;
    size_t i = 0;
    const auto run = [&](char ch) {
        size_t n = 0;
        while (i + n < format.size() && format[i + n] == ch) ++n;
        return n;
    };
    // Each turn consumes a quoted text, an escaped character or a run of one character. n ends up
    // as the number of characters used, so the rest of a capped run is left to the next turn: HHH
    // at nine o'clock gives 099.
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '\'' || ch == '"') {
            const size_t end = format.find(ch, i + 1);
            // Without a closing quote, the rest of the format is copied as text.
            out.append(format.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        if (ch == '\\') {
            if (i + 1 < format.size()) out += format[i + 1];
            i += 2;
            continue;
        }
        size_t n = run(ch);
        switch (ch) {
            case 'y':
                // One or two letters give the year within the century, 5 and 05 for 2005; longer
                // runs give the full year, zero-padded to their length.
                if (n <= 2) pad(out, c.year % 100, static_cast<int>(n));
                else pad(out, c.year, static_cast<int>(n));
                break;
            case 'M':
                if (n >= 4) out += kMonthNames[c.month - 1];
                else if (n == 3) out.append(kMonthNames[c.month - 1], 3);
                else pad(out, c.month, static_cast<int>(n));
                n = std::min<size_t>(n, 4);
                break;
            case 'd':
                if (n >= 4) out += kDayNames[static_cast<int>(DayOfWeekValue())];
                else if (n == 3) out.append(kDayNames[static_cast<int>(DayOfWeekValue())], 3);
                else pad(out, c.day, static_cast<int>(n));
                n = std::min<size_t>(n, 4);
                break;
            case 'H': n = std::min<size_t>(n, 2); pad(out, Hour(), static_cast<int>(n)); break;
            // Hours 0 and 12 both show as 12, and 13 as 1.
            case 'h': n = std::min<size_t>(n, 2); pad(out, Hour() % 12 == 0 ? 12 : Hour() % 12, static_cast<int>(n)); break;
            case 'm': n = std::min<size_t>(n, 2); pad(out, Minute(), static_cast<int>(n)); break;
            case 's': n = std::min<size_t>(n, 2); pad(out, Second(), static_cast<int>(n)); break;
            case 'f': {
                n = std::min<size_t>(n, 7);
                int64_t fraction = ticks_ % TimeSpan::kTicksPerSecond;
                // Drops digits without rounding: a fraction of 1239999 ticks with fff gives 123.
                for (size_t k = n; k < 7; ++k) fraction /= 10;
                pad(out, fraction, static_cast<int>(n));
                break;
            }
            case 't': out += Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM"); n = std::min<size_t>(n, 2); break;
            default: out.append(n, ch); break;
        }
        i += n;
    }
    return out;
}

}  // namespace platform
