// Properties and fields, instance and static, read-only and read-write.
#include "LuaFixture.h"

namespace tavimoor::bind::testing {
namespace {

struct Settings {
    bool openBGM = true;
    int IpIndex = 0;
    // Being const, this member turns out read-only even though it is registered with the plain
    // Field.
    const int Version = 7;
    std::string HotUpdateURL = "http://a";
    bool GetOpenBGM() const { return openBGM; }
    void SetOpenBGM(bool v) { openBGM = v; }
    int Count() const { return 3; }
    void Reset() { IpIndex = 0; }

    // Static data outlives the fixture, so a value set by one test would still be there for the
    // next unless it is reset.
    static inline int language = 2;
    static inline int debugShow = 0;
    static int GetLanguage() { return language; }
    static int Twice(int v) { return v * 2; }
    enum class eMode { Off = 0, On = 1 };
    struct sInfo {};
    static void SetLanguage(int v) { language = v; }
};

class PropertyTest : public LuaTest {
protected:
    PropertyTest() {
        // Restores both statics before each test; otherwise the test that sets Language to 5 could
        // change what another one reads.
        Settings::language = 2;
        Settings::debugShow = 0;
        // Lua names need not match the C++ ones: "Double" calls Settings::Twice, while "Twice" is
        // an instance property computed from IpIndex. Read-only members arise in several ways
        // here: a property without a setter, a const field, and ReadOnlyField on a string that C++
        // itself may still change.
        host->Class<Settings>("Settings")
            .StaticProperty("Instance", [this] { return settings; })
            .StaticProperty("Language", &Settings::GetLanguage, &Settings::SetLanguage)
            .StaticField("DebugShow", &Settings::debugShow)
            .Constant("Tag", std::string("settings"))
            .StaticFunction("Double", &Settings::Twice)
            .RawStaticFunction("Log", [](lua_State*) { return 0; })
            .Function("Reset", &Settings::Reset)
            .Property("OpenBGM", &Settings::GetOpenBGM, &Settings::SetOpenBGM)
            .Property("Count", &Settings::Count)
            .Property("Twice", [](const Settings& s) { return s.IpIndex * 2; },
                      [](Settings& s, int v) { s.IpIndex = v / 2; })
            .Field("IpIndex", &Settings::IpIndex)
            .Field("Version", &Settings::Version)
            .ReadOnlyField("URL", &Settings::HotUpdateURL);
        host->Enum<Settings::eMode>("Settings.eMode", {{"Off", Settings::eMode::Off}, {"On", Settings::eMode::On}});
        // Registered with no members at all, so it exists merely as a nested type that scripts
        // must not be able to replace.
        host->Class<Settings::sInfo>("Settings.sInfo");
        EXPECT_EQ(Run("s = Host.Settings.Instance"), "");
    }
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
};

TEST_F(PropertyTest, ReadWritePropertiesAndFieldsReachTheObject) {
    EXPECT_EQ(Eval("s.OpenBGM"), "true");
    // One assignment goes through a setter method and the other straight to the data member; both
    // must change the host's object.
    EXPECT_EQ(Run("s.OpenBGM = false; s.IpIndex = 4"), "");
    EXPECT_FALSE(settings->openBGM);
    EXPECT_EQ(settings->IpIndex, 4);
    // The getter computes its value from the field just written: 4 * 2 = 8.
    EXPECT_EQ(Eval("s.Twice"), "8");
    // The setter stores half of what it is given, so 10 leaves 5 in IpIndex.
    EXPECT_EQ(Run("s.Twice = 10"), "");
    EXPECT_EQ(settings->IpIndex, 5);
    EXPECT_EQ(Eval("s.URL"), "http://a");
    EXPECT_EQ(Eval("s.Version"), "7");
}

TEST_F(PropertyTest, StaticPropertiesFieldsAndConstants) {
    EXPECT_EQ(Eval("Host.Settings.Language"), "2");
    // Language goes through its static setter, DebugShow directly to the variable; the C++ checks
    // below confirm both.
    EXPECT_EQ(Run("Host.Settings.Language = 5; Host.Settings.DebugShow = 1"), "");
    EXPECT_EQ(Settings::language, 5);
    EXPECT_EQ(Settings::debugShow, 1);
    EXPECT_EQ(Eval("Host.Settings.DebugShow"), "1");
    EXPECT_EQ(Eval("Host.Settings.Tag"), "settings");
}

TEST_F(PropertyTest, AssignmentsThatAreNotAllowedNameTheMember) {
    struct Case {
        const char* code;
        const char* error;
    };
    // The errors separate an existing member that cannot be written, a name that does not exist,
    // and a value of the wrong type. Conversion is strict: 1.5 is not cut down to an int, and 1
    // does not count as true.
    const Case cases[] = {
        {"s.Count = 1", "Settings.Count is read-only"},
        {"s.Version = 1", "Settings.Version is read-only"},
        {"s.URL = 'x'", "Settings.URL is read-only"},
        {"Host.Settings.Instance = nil", "Settings.Instance is read-only"},
        {"s.Nope = 1", "Settings has no member named 'Nope'"},
        {"Host.Settings.Nope = 1", "Settings has no static member named 'Nope'"},
        {"s.Reset = 1", "cannot assign to method Settings.Reset"},
        {"s.IpIndex = 'x'", "invalid value for Settings.IpIndex!"},
        {"s.IpIndex = 1.5", "invalid value for Settings.IpIndex!"},
        {"s.OpenBGM = 1", "invalid value for Settings.OpenBGM!"},
        {"Host.Settings.Language = 'fr'", "invalid value for Settings.Language!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.error) << c.code;
    // The rejected assignments must have left the object untouched, with no partly converted value
    // stored.
    EXPECT_EQ(settings->IpIndex, 0);
    EXPECT_TRUE(settings->openBGM);
}

TEST_F(PropertyTest, StaticMethodsAndNestedTypesCannotBeReplacedOrDeleted) {
    struct Case {
        const char* code;
        const char* error;
    };
    // Assigning nil is how a script would delete a table entry, so it has to be refused like any
    // other assignment. For an unknown name such as New, nil gives an error too rather than
    // passing silently.
    const Case cases[] = {
        {"Host.Settings.Double = nil", "cannot assign to method Settings.Double"},
        {"Host.Settings.Double = function() return 0 end", "cannot assign to method Settings.Double"},
        {"Host.Settings.Log = nil", "cannot assign to method Settings.Log"},
        {"Host.Settings.eMode = nil", "cannot assign to type Settings.eMode"},
        {"Host.Settings.sInfo = {}", "cannot assign to type Settings.sInfo"},
        {"Host.Settings.sInfo.New = nil", "Settings.sInfo has no static member named 'New'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.error) << c.code;
    // Uses the members after the refused assignments, to show that the errors really kept them in
    // place.
    EXPECT_EQ(Eval("Host.Settings.Double(21)"), "42");
    EXPECT_EQ(Eval("type(Host.Settings.Log)"), "function");
    EXPECT_EQ(Eval("Host.Settings.eMode.On"), "1");
    EXPECT_EQ(Eval("type(Host.Settings.sInfo)"), "table");

    // What was allowed stays allowed: constants are plain values; pairs() sees every member.
    EXPECT_EQ(Run("Host.Settings.Tag = 'other'"), "");
    EXPECT_EQ(Eval("Host.Settings.Tag"), "other");
    // The walk gives methods, the constant and the nested types; Instance, Language and DebugShow
    // are not in the expected list. Sorting is needed because pairs has no fixed order, and it
    // puts capitals before small letters.
    EXPECT_EQ(Eval("(function() local n = {} for k in pairs(Host.Settings) do n[#n + 1] = k end "
                   "table.sort(n) return table.concat(n, ',') end)()"),
              "Double,Log,Tag,eMode,sInfo");
}

TEST_F(PropertyTest, ReadingAnUnknownMemberGivesNil) {
    // Reads are lenient where writes are not: the same unknown name gives nil here and an error
    // when assigned. An integer key on an object that is no container also gives nil.
    EXPECT_EQ(Eval("s.Nope"), "nil");
    EXPECT_EQ(Eval("s[1]"), "nil");
    EXPECT_EQ(Eval("Host.Settings.Nope"), "nil");
}

}  // namespace
}  // namespace tavimoor::bind::testing
