// Reflective access: the same members as a generated registration, found by name on every use.
#include "LuaFixture.h"
#include "script/bind/Describe.h"

namespace tavimoor::bind::testing {
namespace {

// Registered with Class while Keeper goes through Reflect, so a BaseValue call on a Keeper has to
// cross from one kind of registration to the other.
struct Base {
    virtual ~Base() = default;
    int BaseValue() const { return 5; }
};

struct Keeper : Base {
    int count = 1;
    std::string name = "keeper";
    // Changes the field and returns the new total: from count 1, Add(2) gives 3, and a later read
    // of k.count shows the same 3.
    int Add(int n) { return count += n; }
    std::string Greet(const std::string& who) const { return "hello " + who; }
    std::string Greet(int n) const { return "hello #" + std::to_string(n); }
    static inline int level = 3;
    static int Twice(int v) { return v * 2; }
};

class ReflectTest : public LuaTest {
protected:
    ReflectTest() {
        // The static outlives the fixture and one test sets it to 9, so without this reset a later
        // test in the same process would start from 9.
        Keeper::level = 3;
        host->Class<Base>("Base").Function("BaseValue", &Base::BaseValue);
        // Greet is registered twice under one name, each time cast to a signature because the bare
        // member pointer would be ambiguous. The argument then picks the overload: 'cat' the
        // string one, 4 the integer one.
        host->Reflect<Keeper>("Keeper")
            .Base<Base>()
            .Constructor<>()
            .StaticFunction("Twice", &Keeper::Twice)
            .StaticProperty("level", [] { return Keeper::level; }, [](int v) { Keeper::level = v; })
            .Constant("Tag", std::string("k"))
            .Function("Add", &Keeper::Add)
            .Function("Greet", Overload<std::string(const std::string&) const>(&Keeper::Greet))
            .Function("Greet", Overload<std::string(int) const>(&Keeper::Greet))
            .Field("count", &Keeper::count)
            .ReadOnlyField("name", &Keeper::name);
    }
};

TEST_F(ReflectTest, MembersWorkAsGeneratedOnes) {
    EXPECT_EQ(Run("k = Host.Keeper()"), "");
    EXPECT_EQ(Eval("k:Add(2)"), "3");
    EXPECT_EQ(Eval("k.count"), "3");
    EXPECT_EQ(Run("k.count = 10"), "");
    EXPECT_EQ(Eval("k.count"), "10");
    EXPECT_EQ(Eval("k.name"), "keeper");
    EXPECT_EQ(Eval("k:Greet('cat')"), "hello cat");
    EXPECT_EQ(Eval("k:Greet(4)"), "hello #4") << "overloads resolve as usual";
    EXPECT_EQ(Eval("k:BaseValue()"), "5") << "members of a generated base";
    EXPECT_EQ(Eval("Host.Keeper.Twice(21)"), "42");
    EXPECT_EQ(Eval("Host.Keeper.level"), "3");
    EXPECT_EQ(Run("Host.Keeper.level = 9"), "");
    EXPECT_EQ(Keeper::level, 9);
    EXPECT_EQ(Eval("Host.Keeper.Tag"), "k");
    // Reading an unknown member quietly gives nil, while writing one is an error, as the next test
    // checks.
    EXPECT_EQ(Eval("k.missing"), "nil");
}

TEST_F(ReflectTest, TheRulesOfGeneratedMembersHold) {
    EXPECT_EQ(Run("k = Host.Keeper()"), "");
    const std::pair<const char*, const char*> errors[] = {
        {"k.name = 'x'", "Keeper.name is read-only"},
        {"k.Add = nil", "cannot assign to method Keeper.Add"},
        {"Host.Keeper.Twice = nil", "cannot assign to method Keeper.Twice"},
        {"k:Greet(true)", "invalid arguments to Keeper.Greet!"},
        {"k.nothing = 1", "Keeper has no member named 'nothing'"},
        {"Host.Keeper.nothing = 1", "Keeper has no static member named 'nothing'"},
    };
    for (const auto& [code, message] : errors) {
        // Run returns the error text, empty on success. The message is searched for inside it, so
        // text around it doesn't matter.
        const std::string error = Run(code);
        EXPECT_NE(error.find(message), std::string::npos) << code << " gave: " << error;
    }
    // The refused assignment of nil must not have removed the function.
    EXPECT_EQ(Eval("Host.Keeper.Twice(1)"), "2") << "still there";
}

TEST_F(ReflectTest, TheReferenceListsReflectiveMembersToo) {
    const std::string reference = DescribeSurface(L);
    // Rows are looked up as substrings, so their order and further rows don't matter. The setter
    // makes level "rw", and ReadOnlyField makes name "r".
    for (const char* row : {"| `Add` | method | `(integer) -> integer` |", "| `Twice` | static function | `(integer) -> integer` |",
                            "| `level` | static property, rw | `integer` |", "| `name` | property, r | `string` |",
                            "class, based on `Base`"})
        EXPECT_NE(reference.find(row), std::string::npos) << row;
}

}  // namespace
}  // namespace tavimoor::bind::testing
