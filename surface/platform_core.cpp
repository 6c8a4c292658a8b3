// The core's types: engine objects (Destroy and DontDestroyOnLoad are the world's), date-time
// values and spans, and content hashes.
#include <optional>
#include <string>

#include "platform/core/DateTime.h"
#include "platform/core/Hash128.h"
#include "platform/core/Object.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "surface/Registrations.h"
#include "surface/ValueTypes.h"

namespace tavimoor::surface {

void RegisterPlatformCore(bind::Module& host) {
    using namespace platform;

    host.Class<Object>("Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, const std::string& n) { o.setName(n); })
        .Function("GetInstanceID", [](const Object& o) { return o.instanceId(); })
        .StaticFunction("Destroy", [](Object* o, std::optional<double> delay) { World::Destroy(o, delay.value_or(0)); })
        .StaticFunction("DontDestroyOnLoad", [](GameObject* o) { World::DontDestroyOnLoad(o); });

    host.Enum<DateTimeKind>("DateTimeKind", {{"Unspecified", DateTimeKind::Unspecified},
                                             {"Utc", DateTimeKind::Utc},
                                             {"Local", DateTimeKind::Local}});
    host.Enum<platform::DayOfWeek>("DayOfWeek", {{"Sunday", platform::DayOfWeek::Sunday},
                                                 {"Monday", platform::DayOfWeek::Monday},
                                                 {"Tuesday", platform::DayOfWeek::Tuesday},
                                                 {"Wednesday", platform::DayOfWeek::Wednesday},
                                                 {"Thursday", platform::DayOfWeek::Thursday},
                                                 {"Friday", platform::DayOfWeek::Friday},
                                                 {"Saturday", platform::DayOfWeek::Saturday}});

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

    host.Class<DateTime>("DateTime")
        .Constructor([](int32_t y, int32_t mo, int32_t d) { return DateTime(y, mo, d); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) { return DateTime(y, mo, d, h, mi, s); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, DateTimeKind kind) {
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
            return format ? t.ToString(*format) : t.ToString();
        })
        .MetaMethod("__tostring", [](const DateTime& t) { return t.ToString(); })
        .MetaMethod("__eq", [](const DateTime& a, const DateTime& b) { return a == b; })
        .MetaMethod("__lt", [](const DateTime& a, const DateTime& b) { return a < b; })
        .MetaMethod("__le", [](const DateTime& a, const DateTime& b) { return a <= b; })
        .MetaMethod("__add", [](const DateTime& a, const TimeSpan& s) { return a + s; })
        .MetaMethod("__sub", [](const DateTime& a, const DateTime& b) { return a - b; })
        .MetaMethod("__sub", [](const DateTime& a, const TimeSpan& s) { return a - s; });

    host.Value<platform::Hash128>("Hash128")
        .Constructor<>()
        .StaticFunction("Parse", [](const std::string& text) { return platform::Hash128::Parse(text).value_or(platform::Hash128{}); })
        .Property("isValid", &platform::Hash128::isValid)
        .Function("ToString", &platform::Hash128::ToString)
        .MetaMethod("__eq", [](const platform::Hash128& a, const platform::Hash128& b) { return a == b; })
        .MetaMethod("__tostring", &platform::Hash128::ToString);
}

}  // namespace tavimoor::surface
