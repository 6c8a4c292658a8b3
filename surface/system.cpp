// The system's values that scripts use as they would in the engine's own language: date-time
// values and spans, and typed host arrays made from scripts (Array.CreateInstance).
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Math.h"
#include "script/bind/Describe.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

using platform::DateTime;
using platform::DateTimeKind;
using platform::TimeSpan;

// One function is generated for each element type used below. The template cannot be chosen by a
// run-time string, which is why createInstance spells out a branch for each type.
template <class E>
int pushArray(lua_State* L, lua_Integer length) {
    // Each call makes a separate vector, even for equal arguments. Ownership is counted by the
    // shared pointer, so the array lives as long as some holder on either side keeps it.
    bind::PushShared(L, std::make_shared<std::vector<E>>(static_cast<size_t>(length)));
    // The count covers the array just pushed; the arguments still lying lower on the stack are not
    // returned.
    return 1;
}

// Array.CreateInstance(elementType, length): a new host array of that many default elements,
// shared with whatever host member it is handed to. Element types by their system names.
int createInstance(lua_State* L) {
    // Arguments are read by position, the type name first. A number would be accepted here and
    // converted to text, and would then fail to match any of the type names.
    const std::string type = luaL_checkstring(L, 1);
    // A missing or non-numeric length raises a Lua error here, before the range test.
    const lua_Integer length = luaL_checkinteger(L, 2);
    // The limits are inclusive: -1 is refused, 0 and 67,108,864 pass, and 67,108,865 is refused.
    // Because this precedes the type tests, a call with both a bad length and an unknown type
    // reports the length.
    if (length < 0 || length > (1 << 26)) return luaL_error(L, "Array.CreateInstance: length %d is out of range", static_cast<int>(length));
    // The tests run from top to bottom and return at the first match, and no name appears twice,
    // so their order does not affect the result.
    if (type == "Int32" || type == "int") return pushArray<int32_t>(L, length);
    if (type == "Int64" || type == "long") return pushArray<int64_t>(L, length);
    if (type == "Single" || type == "float") return pushArray<float>(L, length);
    if (type == "Double" || type == "double") return pushArray<double>(L, length);
    if (type == "Boolean" || type == "bool") return pushArray<bool>(L, length);
    // The elements are host strings that start out empty, so a fresh slot holds an empty text and
    // not a missing value.
    if (type == "String" || type == "string") return pushArray<std::string>(L, length);
    if (type == "Vector2") return pushArray<platform::Vector2>(L, length);
    if (type == "Vector3") return pushArray<platform::Vector3>(L, length);
    if (type == "Vector3Int") return pushArray<platform::Vector3Int>(L, length);
    if (type == "Color") return pushArray<platform::Color>(L, length);
    // This is reached when no name matched, so nothing has been pushed. The message quotes the
    // rejected name and lists the long spellings; the short ones such as int are accepted but not
    // listed.
    return luaL_error(L, "Array.CreateInstance: no array of %s (Int32, Int64, Single, Double, Boolean, String, Vector2, Vector3, Vector3Int, Color)",
                      type.c_str());
}

// Placeholder types for static classes: they have no instances.
struct Array {};
struct SurfaceInfo {};

}  // namespace

// The two enumerations belong to DateTime's Kind and DayOfWeek properties, and TimeSpan is the
// operand or result of its arithmetic, so the three are set up before DateTime itself.
void RegisterSystem(bind::Module& host) {
    // Each row ties a script name to an enumerator, so the numeric values come from the C++
    // enumeration and the order of the rows does not set them.
    host.Enum<DateTimeKind>("DateTimeKind", {{"Unspecified", DateTimeKind::Unspecified},
                                             {"Utc", DateTimeKind::Utc},
                                             {"Local", DateTimeKind::Local}});
    // The type is written with its namespace because the using declarations above cover DateTime,
    // DateTimeKind and TimeSpan but not this one.
    host.Enum<platform::DayOfWeek>("DayOfWeek", {{"Sunday", platform::DayOfWeek::Sunday},
                                                 {"Monday", platform::DayOfWeek::Monday},
                                                 {"Tuesday", platform::DayOfWeek::Tuesday},
                                                 {"Wednesday", platform::DayOfWeek::Wednesday},
                                                 {"Thursday", platform::DayOfWeek::Thursday},
                                                 {"Friday", platform::DayOfWeek::Friday},
                                                 {"Saturday", platform::DayOfWeek::Saturday}});

    // The constructors differ in argument count: three mean hours, minutes, seconds with 0 days,
    // four put days first. TimeSpan(1, 30, 0) is therefore one and a half hours: Hours is 1,
    // Minutes 30 and TotalHours 1.5. The plain properties give one part of the span, the Total
    // ones the whole span in that unit. Lua evaluates a > b as b < a, so __lt and __le cover all
    // four order comparisons. It also passes the operand of unary minus twice, which is why __unm
    // has an unused second parameter.
    host.Class<TimeSpan>("TimeSpan")
        .Constructor([](int32_t h, int32_t m, int32_t s) { return TimeSpan::FromParts(0, h, m, s); })
        .Constructor([](int32_t d, int32_t h, int32_t m, int32_t s) { return TimeSpan::FromParts(d, h, m, s); })
        .StaticFunction("FromDays", &TimeSpan::FromDays)
        .StaticFunction("FromHours", &TimeSpan::FromHours)
        .StaticFunction("FromMinutes", &TimeSpan::FromMinutes)
        .StaticFunction("FromSeconds", &TimeSpan::FromSeconds)
        .StaticFunction("FromMilliseconds", &TimeSpan::FromMilliseconds)
        .Property("Ticks", &TimeSpan::Ticks)
        .Property("Days", &TimeSpan::Days)
        .Property("Hours", &TimeSpan::Hours)
        .Property("Minutes", &TimeSpan::Minutes)
        .Property("Seconds", &TimeSpan::Seconds)
        .Property("Milliseconds", &TimeSpan::Milliseconds)
        .Property("TotalDays", &TimeSpan::TotalDays)
        .Property("TotalHours", &TimeSpan::TotalHours)
        .Property("TotalMinutes", &TimeSpan::TotalMinutes)
        .Property("TotalSeconds", &TimeSpan::TotalSeconds)
        .Property("TotalMilliseconds", &TimeSpan::TotalMilliseconds)
        .Function("ToString", &TimeSpan::ToString)
        .MetaMethod("__tostring", &TimeSpan::ToString)
        .MetaMethod("__eq", [](const TimeSpan& a, const TimeSpan& b) { return a == b; })
        .MetaMethod("__lt", [](const TimeSpan& a, const TimeSpan& b) { return a < b; })
        .MetaMethod("__le", [](const TimeSpan& a, const TimeSpan& b) { return a <= b; })
        .MetaMethod("__add", [](const TimeSpan& a, const TimeSpan& b) { return a + b; })
        .MetaMethod("__sub", [](const TimeSpan& a, const TimeSpan& b) { return a - b; })
        .MetaMethod("__unm", [](const TimeSpan& a, const TimeSpan&) { return -a; });

    // Constructors take three, six or seven arguments. Today is computed at each read, so a value
    // kept by a script goes stale at midnight. Subtraction has two forms, told apart by the right
    // operand: a date gives the span between the two, a span gives an earlier or later date.
    // DateTime(2024, 3, 1) - DateTime(2024, 2, 28) is two days, since 2024 is a leap year.
    // Addition takes a date on the left and a span on the right; no form adds two dates.
    host.Class<DateTime>("DateTime")
        .Constructor([](int32_t y, int32_t mo, int32_t d) { return DateTime(y, mo, d); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) { return DateTime(y, mo, d, h, mi, s); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, DateTimeKind kind) {
            // The literal 0 fills the position between seconds and kind, so scripts cannot set
            // that part through this constructor.
            return DateTime(y, mo, d, h, mi, s, 0, kind);
        })
        .StaticProperty("Now", &DateTime::Now)
        .StaticProperty("UtcNow", &DateTime::UtcNow)
        .StaticProperty("Today", [] { return DateTime::Now().Date(); })
        .StaticFunction("FromUnixSeconds", &DateTime::FromUnixSeconds)
        .StaticFunction("FromUnixMilliseconds", &DateTime::FromUnixMilliseconds)
        .StaticFunction("IsLeapYear", &DateTime::IsLeapYear)
        .StaticFunction("DaysInMonth", &DateTime::DaysInMonth)
        .Property("Ticks", &DateTime::Ticks)
        .Property("Kind", &DateTime::Kind)
        .Property("Year", &DateTime::Year)
        .Property("Month", &DateTime::Month)
        .Property("Day", &DateTime::Day)
        .Property("Hour", &DateTime::Hour)
        .Property("Minute", &DateTime::Minute)
        .Property("Second", &DateTime::Second)
        .Property("Millisecond", &DateTime::Millisecond)
        .Property("DayOfWeek", &DateTime::DayOfWeekValue)
        .Property("DayOfYear", &DateTime::DayOfYear)
        .Property("Date", &DateTime::Date)
        .Property("TimeOfDay", &DateTime::TimeOfDay)
        .Function("Add", &DateTime::Add)
        .Function("AddDays", &DateTime::AddDays)
        .Function("AddHours", &DateTime::AddHours)
        .Function("AddMinutes", &DateTime::AddMinutes)
        .Function("AddSeconds", &DateTime::AddSeconds)
        .Function("AddMilliseconds", &DateTime::AddMilliseconds)
        .Function("AddMonths", &DateTime::AddMonths)
        .Function("AddYears", &DateTime::AddYears)
        .Function("ToUniversalTime", &DateTime::ToUniversalTime)
        .Function("ToLocalTime", &DateTime::ToLocalTime)
        .Function("ToUnixSeconds", &DateTime::ToUnixSeconds)
        .Function("ToString", [](const DateTime& t, std::optional<std::string> format) {
            // The optional separates a call without a format from one with it. Without one the
            // result is the same default text that __tostring gives, so t:ToString() and
            // tostring(t) agree.
            return format ? t.ToString(*format) : t.ToString();
        })
        .MetaMethod("__tostring", [](const DateTime& t) { return t.ToString(); })
        .MetaMethod("__eq", [](const DateTime& a, const DateTime& b) { return a == b; })
        .MetaMethod("__lt", [](const DateTime& a, const DateTime& b) { return a < b; })
        .MetaMethod("__le", [](const DateTime& a, const DateTime& b) { return a <= b; })
        .MetaMethod("__add", [](const DateTime& a, const TimeSpan& s) { return a + s; })
        .MetaMethod("__sub", [](const DateTime& a, const DateTime& b) { return a - b; })
        .MetaMethod("__sub", [](const DateTime& a, const TimeSpan& s) { return a - s; });

    // Guarded takes the function as a template argument, which yields a distinct plain function
    // for each one wrapped and needs no stored state at run time.
    host.Class<Array>("Array").RawStaticFunction("CreateInstance", &bind::Guarded<createInstance>);
    // What the binding registered, for scripts that check the surface (the contract suite).
    host.Class<SurfaceInfo>("Surface").RawStaticFunction("Members", &bind::Guarded<bind::Members>);
}

}  // namespace tavimoor::surface
