// Object handles: shared ownership, identity, destroyed engine objects, base classes, dynamic types.
#include "LuaFixture.h"

namespace tavimoor::bind::testing {
namespace {

// An engine object: the name and the destroyed mark that the tests set come from platform::Object.
class Node : public platform::Object {
public:
    explicit Node(std::string name) : Object(std::move(name)) {}
    std::string Describe() const { return "node " + name(); }
};

class Button : public Node {
public:
    using Node::Node;
    int clicks = 0;
    void Click() { ++clicks; }
};

// A second base first, so Node is not at the start of the object: casts must adjust the pointer.
struct Extra {
    virtual ~Extra() = default;
    // Reading 42 through a handle obtained as a Node shows that the pointer was moved to the Extra
    // part; without the cast, other memory would be read.
    int extra = 42;
};
class Fancy : public Extra, public Node {
public:
    Fancy() : Node("fancy") {}
};

struct Plain {  // host-owned, not an engine object
    int value = 1;
};

class HandleTest : public LuaTest {
protected:
    HandleTest() {
        // Derived types first: Base<Node>() refers to Node before it is registered.
        host->Class<Button>("Button").Base<Node>().Function("Click", &Button::Click).Field("clicks", &Button::clicks);
        // Both bases are declared, so a lookup on a Fancy can go on to `extra` in one and to
        // `Describe` and `name` in the other.
        host->Class<Fancy>("Fancy").Base<Extra>().Base<Node>();
        host->Class<Extra>("Extra").Field("extra", &Extra::extra);
        // Limit is backed by the fixture's own `limit`, so a test can check from C++ that a
        // script's assignment arrived.
        host->Class<Node>("Node")
            .StaticFunction("Kind", [] { return "node"; })
            .StaticProperty("Limit", [this] { return limit; }, [this](int v) { limit = v; })
            .Function("Describe", &Node::Describe)
            .Property("name", [](const Node& n) { return n.name(); },
                      [](Node& n, const std::string& v) { n.setName(v); });
        host->Class<Plain>("Plain").Field("value", &Plain::value);
        // Only static functions are registered here, so HandleTest merely supplies a distinct C++
        // type for the name "Scene". Get returns a shared_ptr and GetRaw a bare pointer to the
        // same object, which lets the tests compare the two ways of crossing.
        host->Class<HandleTest>("Scene")
            .StaticFunction("Get", [this](const std::string& name) { return nodes.at(name); })
            .StaticFunction("GetRaw", [this](const std::string& name) { return nodes.at(name).get(); })
            .StaticFunction("NameOf", [](const Node& n) { return n.name(); })
            .StaticFunction("Plain", [this] { return plain; })
            .RawStaticFunction("IsNull", [](lua_State* L) {
                // Stack index 1 is the script's first argument, and the returned 1 tells Lua that
                // one result was pushed.
                lua_pushboolean(L, IsNullObject(L, 1));
                return 1;
            });
        nodes["a"] = std::make_shared<Node>("a");
        // Stored as shared_ptr<Node>, so the static type no longer says Button; the binding has to
        // find that from the object itself.
        nodes["b"] = std::make_shared<Button>("b");
        nodes["f"] = std::make_shared<Fancy>();
    }
    std::map<std::string, std::shared_ptr<Node>> nodes;
    std::shared_ptr<Plain> plain = std::make_shared<Plain>();
    int limit = 1;
};

TEST_F(HandleTest, TheSameObjectGivesTheSameValue) {
    EXPECT_EQ(Eval("rawequal(Host.Scene.Get('a'), Host.Scene.Get('a'))"), "true");
    // Identity follows the object, not the kind of pointer it crossed by.
    EXPECT_EQ(Eval("rawequal(Host.Scene.Get('a'), Host.Scene.GetRaw('a'))"), "true");
    EXPECT_EQ(Eval("Host.Scene.Get('a') == Host.Scene.Get('b')"), "false");
    // Plain does not derive from platform::Object, and its handles keep their identity all the
    // same.
    EXPECT_EQ(Eval("rawequal(Host.Scene.Plain(), Host.Scene.Plain())"), "true");
    EXPECT_EQ(Eval("Host.Scene.Get('a'):Describe()"), "node a");
}

TEST_F(HandleTest, ScriptsShareOwnershipUntilTheyDropTheHandle) {
    // A weak_ptr watches the object without keeping it alive, so the handle's share of the
    // ownership can be seen on its own.
    std::weak_ptr<Node> weak = nodes["a"];
    EXPECT_EQ(Run("held = Host.Scene.Get('a')"), "");
    // Drops the host's reference; from here on the script's `held` is what keeps the node alive.
    nodes.erase("a");
    EXPECT_EQ(Run("collectgarbage()"), "");
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(Eval("held.name"), "a");
    // Lua calls finalizers in one collection cycle and frees the userdata's memory in a later one,
    // so two full collections run before the object is expected to be gone.
    EXPECT_EQ(Run("held = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_TRUE(weak.expired());
}

TEST_F(HandleTest, DestroyedEngineObjectsStayValuesThatIsNullDetects) {
    EXPECT_EQ(Run("n = Host.Scene.Get('b')"), "");
    EXPECT_EQ(Eval("Host.Scene.IsNull(n)"), "false");
    EXPECT_EQ(Eval("Host.Scene.IsNull(nil)"), "true");
    // A Plain has no destroyed state and a table is no host object; neither counts as null.
    EXPECT_EQ(Eval("Host.Scene.IsNull(Host.Scene.Plain())"), "false");
    EXPECT_EQ(Eval("Host.Scene.IsNull({})"), "false");
    // Marks the object without freeing it: `nodes` still owns it, so the checks below read valid
    // memory.
    nodes["b"]->markDestroyed();
    EXPECT_EQ(Eval("Host.Scene.IsNull(n)"), "true");
    // For Lua a destroyed object is still a value different from nil, so scripts need IsNull to
    // notice the destruction.
    EXPECT_EQ(Eval("n ~= nil"), "true");
    EXPECT_EQ(Eval("n:Click()"), "error: Button.Click called on a destroyed object");
    // The message names the class that declares the member, here Node, although the object is a
    // Button.
    EXPECT_EQ(Eval("n:Describe()"), "error: Node.Describe called on a destroyed object");
    EXPECT_EQ(Eval("n.name"), "error: Node.name read on a destroyed object");
    EXPECT_EQ(Run("n.name = 'x'"), "Node.name assigned on a destroyed object");
    // Fields are the host object's own data and stay usable after the destruction.
    EXPECT_EQ(Run("n.clicks = 3"), "");
    EXPECT_EQ(Eval("n.clicks"), "3");
}

TEST_F(HandleTest, BaseMembersAndDynamicTypesAreFound) {
    // Get returns shared_ptr<Node>; the object is a Button, and scripts see Button's members.
    EXPECT_EQ(Run("b = Host.Scene.Get('b'); b:Click(); b:Click()"), "");
    // The cast is valid because the fixture created "b" as a Button. Both clicks must have reached
    // the host's object, not a copy.
    EXPECT_EQ(static_cast<Button&>(*nodes["b"]).clicks, 2);
    EXPECT_EQ(Eval("b:Describe()"), "node b");
    EXPECT_EQ(Eval("b.name"), "b");
    EXPECT_EQ(Eval("Host.Scene.NameOf(b)"), "b");

    EXPECT_EQ(Eval("Host.Scene.Get('f'):Describe()"), "node fancy");
    EXPECT_EQ(Eval("Host.Scene.Get('f').extra"), "42");
    // The handle has to be converted back to a Node reference for the call, which again needs the
    // adjusted pointer.
    EXPECT_EQ(Eval("Host.Scene.NameOf(Host.Scene.Get('f'))"), "fancy");
    EXPECT_EQ(Eval("Host.Scene.NameOf(Host.Scene.Plain())"), "error: invalid arguments to Scene.NameOf!");
    EXPECT_EQ(Eval("Host.Scene.Get('a').Click"), "nil");  // a plain Node has no Button members

    // Statics are inherited too, as in Button.Kind() for a static of Node.
    EXPECT_EQ(Eval("Host.Button.Kind()"), "node");
    // The assignment through Button runs the setter registered on Node, and Fancy then reads the
    // same 5, so the derived types share one property instead of each having its own.
    EXPECT_EQ(Run("Host.Button.Limit = 5"), "");
    EXPECT_EQ(limit, 5);
    EXPECT_EQ(Eval("Host.Fancy.Limit"), "5");
    EXPECT_EQ(Eval("Host.Button.Nope"), "nil");
}

}  // namespace
}  // namespace tavimoor::bind::testing
