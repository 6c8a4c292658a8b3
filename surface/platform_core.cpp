// The core's types: engine objects (Instantiate, Destroy and DontDestroyOnLoad are the world's),
// scalar maths, date-time values and spans, and content hashes.
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/DateTime.h"
#include "platform/core/Hash128.h"
#include "platform/core/Mathf.h"
#include "platform/core/Object.h"
#include "platform/io/Assets.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "surface/Registrations.h"
#include "surface/ValueTypes.h"

namespace tavimoor::surface {

namespace {

using platform::Transform;
using Parent = std::optional<Transform*>;

// A whole number as scripts hold them; a value no integer can hold is an error, not a wrapped one.
int64_t toInt(double v) {
    // The range test is written negated so that NaN, which fails both comparisons, also ends up in
    // the throw, as do both infinities. The limit 9.2e18 lies a little below 2^63 (about
    // 9.223e18), so every value that passes fits an int64_t. The test has to come before the cast,
    // because converting a double that is out of range is undefined behaviour in C++.
    if (!(v >= -9.2e18 && v <= 9.2e18)) throw std::runtime_error("Mathf: " + std::to_string(v) + " is no integer");
    // The cast cuts toward zero, so callers must have rounded already. FloorToInt(-2.5) arrives
    // here as -3.0 and gives -3; passing -2.5 straight in would give -2.
    return static_cast<int64_t>(v);
}

// Without a parent a clone stays where the original is in the world; under one it keeps the
// original's local values unless told to keep the world ones.
template <class Original>
auto instantiate(const Original& original, Parent parent, std::optional<bool> worldPositionStays) {
    // An omitted parent and an explicitly null one both end up as a null pointer here, so the line
    // below treats them alike.
    Transform* p = parent.value_or(nullptr);
    // The default for worldPositionStays depends on the parent: with none it is true, with one it
    // is false. A flag the script does pass wins in both cases, so Instantiate(o, parent, true)
    // keeps the world values even under a parent.
    return platform::Instantiate(original, p, worldPositionStays.value_or(p == nullptr));
}

}  // namespace

// Publishes the core types to scripts, one builder chain per type. Where a name is registered more
// than once in a chain, the entries are overloads told apart by the number or types of their
// arguments, so a new overload must differ from its neighbours in one of these. The lambdas mostly
// exist to fix a signature, to fill in an omitted optional argument or to pick one C++ overload;
// members that need none of this are bound by pointer.
void RegisterPlatformCore(bind::Module& host) {
    using namespace platform;

    // The three Instantiate entries are the same helper template for three kinds of original, so
    // the rule for parent and world position is shared and a change to it reaches all of them.
    // Destroy without a delay passes 0. The class has no constructor entry, so scripts get objects
    // from Instantiate or from other calls, not from Object itself.
    host.Class<Object>("Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, const std::string& n) { o.setName(n); })
        .Function("GetInstanceID", [](const Object& o) { return o.instanceId(); })
        // A template (ResourceManager.LoadTemplate) or a live object or component to copy, and
        // where the copy goes; the copy is awake and enabled at once and starts on the next frame.
        .StaticFunction("Instantiate", &instantiate<TemplateAsset>)
        .StaticFunction("Instantiate", &instantiate<GameObject>)
        .StaticFunction("Instantiate", &instantiate<Component>)
        .StaticFunction("Destroy", [](Object* o, std::optional<double> delay) { World::Destroy(o, delay.value_or(0)); })
        .StaticFunction("DontDestroyOnLoad", [](GameObject* o) { World::DontDestroyOnLoad(o); });

    // Abs, Min, Max and Clamp come in an int64_t and a double form, while Floor and Ceil return
    // doubles and only the ToInt forms go through toInt and can throw. The integer Clamp tests the
    // lower bound first: Clamp(5, 1, 3) gives 3, and with crossed bounds Clamp(5, 10, 0) gives 10.
    // The double Min and Max return their first argument when either one is NaN. Angles for Sin,
    // Cos and Tan are radians, so degrees are multiplied by Deg2Rad first. Log with a base divides
    // two natural logarithms, so Log(8, 2) is 3 up to rounding.
    host.Class<Mathf>("Mathf")
        .Constant("PI", Mathf::kPI)
        .Constant("Deg2Rad", Mathf::kDeg2Rad)
        .Constant("Rad2Deg", Mathf::kRad2Deg)
        .Constant("Epsilon", Mathf::kEpsilon)
        .Constant("Infinity", HUGE_VAL)
        .Constant("NegativeInfinity", -HUGE_VAL)
        // Whole numbers stay whole numbers.
        .StaticFunction("Abs", [](int64_t v) { return v < 0 ? -v : v; })
        .StaticFunction("Abs", [](double v) { return std::abs(v); })
        .StaticFunction("Min", [](int64_t a, int64_t b) { return std::min(a, b); })
        .StaticFunction("Min", [](double a, double b) { return std::min(a, b); })
        .StaticFunction("Max", [](int64_t a, int64_t b) { return std::max(a, b); })
        .StaticFunction("Max", [](double a, double b) { return std::max(a, b); })
        .StaticFunction("Clamp", [](int64_t v, int64_t min, int64_t max) { return v < min ? min : v > max ? max : v; })
        .StaticFunction("Clamp", &Mathf::Clamp)
        .StaticFunction("Clamp01", &Mathf::Clamp01)
        .StaticFunction("Sign", &Mathf::Sign)
        .StaticFunction("Lerp", &Mathf::Lerp)
        .StaticFunction("LerpUnclamped", &Mathf::LerpUnclamped)
        .StaticFunction("InverseLerp", &Mathf::InverseLerp)
        .StaticFunction("LerpAngle", &Mathf::LerpAngle)
        .StaticFunction("DeltaAngle", &Mathf::DeltaAngle)
        .StaticFunction("MoveTowards", &Mathf::MoveTowards)
        .StaticFunction("SmoothStep", &Mathf::SmoothStep)
        .StaticFunction("Repeat", &Mathf::Repeat)
        .StaticFunction("PingPong", &Mathf::PingPong)
        .StaticFunction("Approximately", &Mathf::Approximately)
        .StaticFunction("Sin", [](double r) { return std::sin(r); })
        .StaticFunction("Cos", [](double r) { return std::cos(r); })
        .StaticFunction("Tan", [](double r) { return std::tan(r); })
        .StaticFunction("Asin", [](double v) { return std::asin(v); })
        .StaticFunction("Acos", [](double v) { return std::acos(v); })
        .StaticFunction("Atan", [](double v) { return std::atan(v); })
        .StaticFunction("Atan2", [](double y, double x) { return std::atan2(y, x); })
        .StaticFunction("Sqrt", [](double v) { return std::sqrt(v); })
        .StaticFunction("Pow", [](double b, double e) { return std::pow(b, e); })
        .StaticFunction("Exp", [](double v) { return std::exp(v); })
        .StaticFunction("Log", [](double v, std::optional<double> base) { return base ? std::log(v) / std::log(*base) : std::log(v); })
        .StaticFunction("Log10", [](double v) { return std::log10(v); })
        .StaticFunction("Floor", [](double v) { return std::floor(v); })
        .StaticFunction("Ceil", [](double v) { return std::ceil(v); })
        .StaticFunction("Round", &Mathf::Round)
        .StaticFunction("FloorToInt", [](double v) { return toInt(std::floor(v)); })
        .StaticFunction("CeilToInt", [](double v) { return toInt(std::ceil(v)); })
        .StaticFunction("RoundToInt", [](double v) { return toInt(Mathf::Round(v)); });

    // Scripts pass one of these as the seventh argument of the DateTime constructor below; the
    // shorter constructors leave the kind to the C++ class.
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

    // The number of arguments decides what the first one means: TimeSpan(1, 30, 0) is one hour and
    // thirty minutes, while TimeSpan(1, 2, 30, 0) is one day, two hours and thirty minutes. Lua
    // evaluates a > b as b < a and a ~= b as the negation of ==, so __eq, __lt and __le cover
    // every comparison. Lua hands the operand of a unary minus to __unm twice, which is why that
    // lambda takes a second parameter and ignores it.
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

    // Subtraction has two overloads chosen by the right operand: a date minus a date, and a date
    // minus a span. Addition takes the date first; Lua asks the left operand's metamethod before
    // the right one's, and the __add of TimeSpan expects two spans, so scripts should write date +
    // span. Today is computed from Now at each read by taking its Date, so a value kept past
    // midnight does not move on. The parts of a date have no setters; scripts get a changed date
    // from the Add functions or from arithmetic.
    host.Class<DateTime>("DateTime")
        .Constructor([](int32_t y, int32_t mo, int32_t d) { return DateTime(y, mo, d); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) { return DateTime(y, mo, d, h, mi, s); })
        .Constructor([](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, DateTimeKind kind) {
            // The literal 0 fills the constructor parameter between the seconds and the kind,
            // which scripts cannot set through this form. It must stay, since the kind comes after
            // it.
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
            // Without a format this is the same call that __tostring makes, so t:ToString() and
            // tostring(t) give the same text.
            return format ? t.ToString(*format) : t.ToString();
        })
        .MetaMethod("__tostring", [](const DateTime& t) { return t.ToString(); })
        .MetaMethod("__eq", [](const DateTime& a, const DateTime& b) { return a == b; })
        .MetaMethod("__lt", [](const DateTime& a, const DateTime& b) { return a < b; })
        .MetaMethod("__le", [](const DateTime& a, const DateTime& b) { return a <= b; })
        .MetaMethod("__add", [](const DateTime& a, const TimeSpan& s) { return a + s; })
        .MetaMethod("__sub", [](const DateTime& a, const DateTime& b) { return a - b; })
        .MetaMethod("__sub", [](const DateTime& a, const TimeSpan& s) { return a - s; });

    // Registered with Value, unlike the classes above. Parse never reports a failure as nil: text
    // that does not parse yields a default-constructed hash, equal to what Hash128() gives, so a
    // script that needs to notice bad input has to examine the result itself.
    host.Value<platform::Hash128>("Hash128")
        .Constructor<>()
        .StaticFunction("Parse", [](const std::string& text) { return platform::Hash128::Parse(text).value_or(platform::Hash128{}); })
        .Property("isValid", &platform::Hash128::isValid)
        .Function("ToString", &platform::Hash128::ToString)
        .MetaMethod("__eq", [](const platform::Hash128& a, const platform::Hash128& b) { return a == b; })
        .MetaMethod("__tostring", &platform::Hash128::ToString);
}

}  // namespace tavimoor::surface
