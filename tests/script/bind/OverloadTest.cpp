// Which overload runs for which Lua arguments, and the exact texts when none matches.
#include "LuaFixture.h"

#include <optional>

namespace tavimoor::bind::testing {
namespace {

// Each result starts with the label and names the overload, so one string shows both which object
// was used and which method ran.
struct Widget {
    std::string label;
    Widget() = default;
    explicit Widget(std::string l) : label(std::move(l)) {}
    std::string Add(int v) const { return label + "+int" + std::to_string(v); }
    std::string AddText(const std::string& s) const { return label + "+str" + s; }
};

struct Probe {};
struct Panel {};

class OverloadTest : public LuaTest {
protected:
    OverloadTest() {
        // The two methods have different C++ names but share "Add" in Lua, where the argument type
        // chooses between them.
        host->Class<Widget>("Widget")
            .Constructor<>()
            .Constructor<std::string>()
            .Function("Add", &Widget::Add)
            .Function("Add", &Widget::AddText)
            .Field("label", &Widget::label);
        // The order of the Pick candidates matters: int32_t stands before double, otherwise double
        // would also take 1 and the int candidate would never run for it.
        host->Class<Probe>("Probe")
            .StaticFunction("Pick", [](int32_t) { return "int"; })
            .StaticFunction("Pick", [](double) { return "double"; })
            .StaticFunction("Pick", [](const std::string&) { return "string"; })
            .StaticFunction("Pick", [](bool) { return "bool"; })
            .StaticFunction("Pick", [](Table) { return "table"; })
            .StaticFunction("Pick", [](std::nullptr_t) { return "nil"; })
            .StaticFunction("Pick", [](std::function<void()>) { return "function"; })
            .StaticFunction("Pick", [](platform::Vector3) { return "Vector3"; })
            .StaticFunction("Pick", [](std::shared_ptr<Widget>) { return "Widget"; })
            .StaticFunction("Half", [](int32_t v) { return v / 2; })
            .StaticFunction("Greet", [](const std::string& name, std::optional<int> times) {
                // A missing argument and an explicit nil both arrive as an empty optional, so both
                // give "x1".
                return name + "x" + std::to_string(times.value_or(1));
            });
        // A second registration of the same type adds candidates to existing names.
        host->Class<Probe>("Probe").StaticFunction("Pick", [](std::string_view, int) { return "string,int"; });
        // The dotted name places Panel under Host.UI, though nothing registers a type called UI.
        host->Class<Panel>("UI.Panel").StaticFunction("Open", [](int) {});
    }
};

TEST_F(OverloadTest, PicksTheFirstCandidateWhoseParametersMatch) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // Each `args` is Lua source for the whole argument list. An explicit nil is an argument and
    // finds its candidate, while an empty list finds none. Surplus arguments also rule a candidate
    // out, and a Vector2 is not widened to a Vector3.
    const Case cases[] = {
        {"1", "int"},
        {"2.0", "int"},  // an integral float is an integer
        {"2.5", "double"},
        {"2^40", "double"},  // integral, but outside int32: only the double candidate takes it
        {"'x'", "string"},
        {"true", "bool"},
        {"{}", "table"},
        {"nil", "nil"},
        {"function() end", "function"},
        {"Host.Vector3(1, 2, 3)", "Vector3"},
        {"Host.Widget()", "Widget"},
        {"'a', 3", "string,int"},
        {"'a', 3.5", "error: invalid arguments to Probe.Pick!"},
        {"", "error: invalid arguments to Probe.Pick!"},
        {"1, 2, 3", "error: invalid arguments to Probe.Pick!"},
        {"Host.Vector2(1, 2)", "error: invalid arguments to Probe.Pick!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("Host.Probe.Pick(") + c.args + ")"), c.expected) << c.args;
    }
}

TEST_F(OverloadTest, IntegerParametersTakeOnlyIntegralNumbers) {
    // The division happens in C++ on integers, so 7 / 2 gives 3; in Lua the same division would
    // give 3.5.
    EXPECT_EQ(Eval("Host.Probe.Half(7)"), "3");
    // The float 8.0 is accepted as 8, and the result is an integer again rather than a float 4.0.
    EXPECT_EQ(Eval("math.type(Host.Probe.Half(8.0))"), "integer");
    EXPECT_EQ(Eval("Host.Probe.Half(3.5)"), "error: invalid arguments to Probe.Half!");
    EXPECT_EQ(Eval("Host.Probe.Half('4')"), "error: invalid arguments to Probe.Half!");  // no string coercion
    // 2^31 is 2147483648, one more than the largest int32_t; it is rejected instead of wrapping
    // round.
    EXPECT_EQ(Eval("Host.Probe.Half(2^31)"), "error: invalid arguments to Probe.Half!");
}

TEST_F(OverloadTest, OptionalTrailingParametersMayBeLeftOut) {
    EXPECT_EQ(Eval("Host.Probe.Greet('a')"), "ax1");
    EXPECT_EQ(Eval("Host.Probe.Greet('a', nil)"), "ax1");
    EXPECT_EQ(Eval("Host.Probe.Greet('a', 3)"), "ax3");
    // The first parameter is not optional, so leaving it out still fails to match.
    EXPECT_EQ(Eval("Host.Probe.Greet()"), "error: invalid arguments to Probe.Greet!");
}

TEST_F(OverloadTest, InstanceMethodsResolveOnTheArgumentsAfterTheObject) {
    // A failure here stops the test, since each check below needs `w`.
    ASSERT_EQ(Run("w = Host.Widget('w')"), "");
    EXPECT_EQ(Eval("w:Add(2)"), "w+int2");
    EXPECT_EQ(Eval("w:Add('s')"), "w+strs");
    EXPECT_EQ(Eval("w.Add(2)"), "error: invalid arguments to Widget.Add!");  // '.' instead of ':'
    EXPECT_EQ(Eval("w:Add()"), "error: invalid arguments to Widget.Add!");
}

TEST_F(OverloadTest, ConstructorsResolveLikeMethods) {
    EXPECT_EQ(Eval("Host.Widget().label"), "");
    EXPECT_EQ(Eval("Host.Widget('named').label"), "named");
    // A number is not converted to a string for the constructor, although Lua itself would often
    // do so.
    EXPECT_EQ(Eval("Host.Widget(1)"), "error: invalid arguments to Widget constructor!");
    // A type without any constructor gets its own message, distinct from the one for arguments
    // that do not fit.
    EXPECT_EQ(Eval("Host.Probe()"), "error: Probe has no constructor");
}

TEST_F(OverloadTest, NestedTypesUseTheirFullNameInErrors) {
    // The name in the message is the full path below Host, not just the last part.
    EXPECT_EQ(Eval("Host.UI.Panel.Open('x')"), "error: invalid arguments to UI.Panel.Open!");
}

}  // namespace
}  // namespace tavimoor::bind::testing
