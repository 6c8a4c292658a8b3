// Enumerations: members by name, values as integers, the cast function, numbers where an
// enumeration is expected.
#include "LuaFixture.h"

namespace tavimoor::bind::testing {
namespace {

struct UIManager {
    enum class eCanvasLayer { Bottom = 1, Middle = 2, Top = 3 };
    // The switch has no default because an enum class can hold a number without an enumerator; 7,
    // for example, falls through to "other:7".
    static std::string LayerName(eCanvasLayer l) {
        switch (l) {
            case eCanvasLayer::Bottom: return "Bottom";
            case eCanvasLayer::Middle: return "Middle";
            case eCanvasLayer::Top: return "Top";
        }
        return "other:" + std::to_string(static_cast<int>(l));
    }
    static eCanvasLayer Topmost() { return eCanvasLayer::Top; }
};

class EnumTest : public LuaTest {
protected:
    EnumTest() {
        // The nested enumeration is registered before its enclosing type on purpose.
        host->Enum<UIManager::eCanvasLayer>("UIManager.eCanvasLayer", {{"Bottom", UIManager::eCanvasLayer::Bottom},
                                                                       {"Middle", UIManager::eCanvasLayer::Middle},
                                                                       {"Top", UIManager::eCanvasLayer::Top}});
        // Registering the class must keep the enumeration already placed under the same name,
        // since the tests read both through Host.UIManager.
        host->Class<UIManager>("UIManager")
            .StaticFunction("LayerName", &UIManager::LayerName)
            .StaticFunction("Topmost", &UIManager::Topmost);
    }
};

TEST_F(EnumTest, MembersAreIntegersThatCompareWithTheMemberTable) {
    EXPECT_EQ(Eval("Host.UIManager.eCanvasLayer.Middle"), "2");
    // The subtype matters: a float 3.0 would still compare equal to 3 but would print as "3.0".
    EXPECT_EQ(Eval("math.type(Host.UIManager.eCanvasLayer.Top)"), "integer");
    // A result of enumeration type arrives as the same plain integer as the member, so scripts can
    // compare the two with ==.
    EXPECT_EQ(Eval("Host.UIManager.Topmost() == Host.UIManager.eCanvasLayer.Top"), "true");
    EXPECT_EQ(Eval("Host.UIManager.LayerName(Host.UIManager.eCanvasLayer.Bottom)"), "Bottom");
    EXPECT_EQ(Eval("Host.UIManager.LayerName(3)"), "Top");  // a number is accepted too
    // A fractional number matches no overload; it is not cut down to 2, which would have given
    // "Middle".
    EXPECT_EQ(Eval("Host.UIManager.LayerName(2.5)"), "error: invalid arguments to UIManager.LayerName!");
    // Member names are accepted by the cast function, not by enumeration parameters.
    EXPECT_EQ(Eval("Host.UIManager.LayerName('Top')"), "error: invalid arguments to UIManager.LayerName!");
}

TEST_F(EnumTest, CastFromTakesANumberOrAMemberName) {
    struct Case {
        const char* arg;
        const char* expected;
    };
    // Each `arg` is Lua source pasted between the parentheses, so a string argument carries its
    // own quotes. "3.0" must come back as "3" because the result is an integer. `__CastFrom` is
    // reached through the same table as the members, yet it is refused as a member name.
    const Case cases[] = {
        {"2", "2"},
        {"3.0", "3"},
        {"'Top'", "3"},
        {"7", "7"},  // numbers outside the members cast as well, as the host would
        {"'Left'", "error: UIManager.eCanvasLayer has no member named 'Left'"},
        {"'__CastFrom'", "error: UIManager.eCanvasLayer has no member named '__CastFrom'"},
        {"1.5", "error: cannot cast a non-integral number to UIManager.eCanvasLayer"},
        {"{}", "error: cannot cast a table value to UIManager.eCanvasLayer"},
        {"nil", "error: cannot cast a nil value to UIManager.eCanvasLayer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("Host.UIManager.eCanvasLayer.__CastFrom(") + c.arg + ")"), c.expected) << c.arg;
    }
}

TEST_F(EnumTest, MemberTableIsReadOnlyAndWalkable) {
    // Existing and new names are refused with the same message, which names the enumeration and
    // not the member.
    EXPECT_EQ(Run("Host.UIManager.eCanvasLayer.Top = 9"), "cannot assign to enumeration UIManager.eCanvasLayer");
    EXPECT_EQ(Run("Host.UIManager.eCanvasLayer.Extra = 9"), "cannot assign to enumeration UIManager.eCanvasLayer");
    EXPECT_EQ(Eval("Host.UIManager.eCanvasLayer.Top"), "3");
    // The type check skips any entry that is not an integer, so the cast function cannot disturb
    // the sum 1 + 2 + 3 = 6.
    EXPECT_EQ(Eval("(function() local n = 0 for k, v in pairs(Host.UIManager.eCanvasLayer) do "
                   "if math.type(v) == 'integer' then n = n + v end end return n end)()"),
              "6");
}

}  // namespace
}  // namespace tavimoor::bind::testing
