// Value types: built by scripts, copied whenever they cross, compared by value.
#include "LuaFixture.h"

namespace tavimoor::bind::testing {
namespace {

using platform::Bounds;
using platform::Vector3;

// The host side of the copy tests: position is read and written as a whole value, and kept stores
// what Keep received so that it can be compared later.
struct Mover {
    Vector3 position{1, 2, 3};
    std::vector<Vector3> kept;
    Vector3 GetPosition() const { return position; }
    void SetPosition(const Vector3& p) { position = p; }
    void Keep(Vector3 v) { kept.push_back(v); }
};

class ValueTypeTest : public LuaTest {
protected:
    ValueTypeTest() {
        // The lambda hands out the fixture's own object, so the script's m and the test's mover
        // are one Mover and host state can be checked directly.
        host->Class<Mover>("Mover")
            .StaticProperty("Instance", [this] { return mover; })
            .Property("position", &Mover::GetPosition, &Mover::SetPosition)
            .Function("Keep", &Mover::Keep);
        EXPECT_EQ(Run("m = Host.Mover.Instance"), "");
    }
    // Initialised before the constructor body runs, so the Instance read there already finds an
    // object.
    std::shared_ptr<Mover> mover = std::make_shared<Mover>();
};

TEST_F(ValueTypeTest, ScriptsBuildValuesAndReadTheirFields) {
    EXPECT_EQ(Eval("Host.Vector3(1, 2, 3).z"), "3.0");
    EXPECT_EQ(Eval("Host.Vector3.New(4, 5, 6).x"), "4.0");
    EXPECT_EQ(Eval("Host.Vector3()"), "(0.00, 0.00, 0.00)");
    EXPECT_EQ(Eval("Host.Vector2(1, 2)"), "(1.00, 2.00)");
    // With three components given, alpha comes out as 1.
    EXPECT_EQ(Eval("Host.Color(1, 0, 0).a"), "1.0");
    EXPECT_EQ(Eval("Host.Rect(1, 2, 3, 4).height"), "4.0");
    // Extents are half the size: (2, 4, 6) gives (1, 2, 3).
    EXPECT_EQ(Eval("Host.Bounds(Host.Vector3(0, 0, 0), Host.Vector3(2, 4, 6)).extents"), "(1.00, 2.00, 3.00)");
    EXPECT_EQ(Eval("Host.Ray(Host.Vector3(1, 0, 0), Host.Vector3(0, 1, 0)).direction.y"), "1.0");
    EXPECT_EQ(Eval("Host.Vector3('a')"), "error: invalid arguments to Vector3 constructor!");
    EXPECT_EQ(Eval("Host.Vector3.zero == Host.Vector3(0, 0, 0)"), "true");
}

TEST_F(ValueTypeTest, ChangingACopyNeverChangesTheHostValue) {
    // Reading the property gives the script a copy, so p.x = 9 leaves the host at {1, 2, 3}.
    EXPECT_EQ(Run("p = m.position; p.x = 9"), "");
    EXPECT_EQ(mover->position, (Vector3{1, 2, 3}));
    EXPECT_EQ(Eval("m.position.x"), "1.0");
    EXPECT_EQ(Eval("p.x"), "9.0");

    // Assigning the whole value is how a changed copy gets back to the host: only x differs, hence
    // {9, 2, 3}.
    EXPECT_EQ(Run("m.position = p"), "");
    EXPECT_EQ(mover->position, (Vector3{9, 2, 3}));
    EXPECT_EQ(Run("p.y = 0"), "");  // the host got its own copy
    EXPECT_EQ(mover->position, (Vector3{9, 2, 3}));

    EXPECT_EQ(Run("v = Host.Vector3(1, 1, 1); m:Keep(v); v.x = 5"), "");
    ASSERT_EQ(mover->kept.size(), 1u);
    EXPECT_EQ(mover->kept[0], (Vector3{1, 1, 1}));

    EXPECT_EQ(Run("b = Host.Bounds(); b.center.x = 5"), "");  // a field of a copy is a copy too
    EXPECT_EQ(Eval("b.center.x"), "0.0");
}

TEST_F(ValueTypeTest, EqualityAndArithmeticWorkOnValues) {
    EXPECT_EQ(Eval("Host.Vector3(1, 2, 3) == Host.Vector3(1, 2, 3)"), "true");
    EXPECT_EQ(Eval("Host.Vector3(1, 2, 3) == Host.Vector3(1, 2, 4)"), "false");
    EXPECT_EQ(Eval("Host.Vector3(1, 2, 3) == m.position"), "true");
    EXPECT_EQ(Eval("Host.Vector3(1, 2, 3) + Host.Vector3(1, 1, 1)"), "(2.00, 3.00, 4.00)");
    // A number has no __mul of its own, so Lua takes the one of the right operand and passes it
    // the number first.
    EXPECT_EQ(Eval("2 * Host.Vector2(1, 2)"), "(2.00, 4.00)");
    EXPECT_EQ(Eval("-Host.Vector2(1, 2)"), "(-1.00, -2.00)");
    // Lua asks the left operand first, so Vector2's __mul gets the string, and no overload of it
    // accepts one.
    EXPECT_EQ(Eval("Host.Vector2(1, 2) * 'x'"), "error: invalid arguments to Vector2.__mul!");
}

}  // namespace
}  // namespace tavimoor::bind::testing
