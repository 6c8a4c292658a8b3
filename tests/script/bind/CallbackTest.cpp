// Lua functions as C++ callbacks: calls, errors, release of the reference, a closed state.
#include "LuaFixture.h"

#include <thread>

namespace tavimoor::bind::testing {
namespace {

// Passes functions between Lua and C++ in both directions and checks calls, errors and lifetime.
// The CallbackTest constructor registers Events and Cell; scripts then assign Lua functions to the
// std::function fields, and the tests call those fields from C++. The Lua global e and the member
// events reach the same object, so an assignment on one side shows on the other. The lifetime
// tests put a function in the weak table alive, drop its holders, collect garbage and count what
// is left.
struct Cell : platform::Object {
    Cell() : Object("cell") {}
};

// The signatures cover a string argument, an integer with a result, and an object passed by
// reference. An empty std::function stands for nil.
struct Events {
    std::function<void(const std::string&)> onText;
    std::function<int(int)> transform;
    std::function<void(Cell&, int)> onCell;
};

class CallbackTest : public LuaTest {
protected:
    CallbackTest() {
        host->Class<Events>("Events")
            .StaticFunction("Apply", [](const std::function<int(int)>& f, int v) { return f(v); })
            .StaticFunction("MakeAdder", [](int n) { return std::function<int(int)>([n](int v) { return v + n; }); })
            .StaticProperty("Instance", [this] { return events; })
            .Field("onText", &Events::onText)
            .Field("transform", &Events::transform)
            .Field("onCell", &Events::onCell)
            .StaticFunction("Cell", [this] { return cell; });
        host->Class<Cell>("Cell");
        EXPECT_EQ(Run("e = Host.Events.Instance"), "");
        // A weak-keyed table shows whether a Lua function is still referenced from anywhere.
        EXPECT_EQ(Run("alive = setmetatable({}, {__mode = 'k'})"), "");
    }
    // Counts with pairs because the keys are functions, which the # operator does not count. The
    // number is meaningful only after a collection, since dead keys stay in the table until then.
    int AliveCount() { return std::stoi(Eval("(function() local n = 0 for _ in pairs(alive) do n = n + 1 end return n end)()")); }

    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<Cell> cell = std::make_shared<Cell>();
};

TEST_F(CallbackTest, HostCallsTheLuaFunctionWithConvertedValues) {
    EXPECT_EQ(Eval("Host.Events.Apply(function(x) return x * 2 end, 21)"), "42");
    EXPECT_EQ(Run("e.onText = function(s) got = s .. '!' end"), "");
    ASSERT_TRUE(events->onText);
    events->onText("hi");
    EXPECT_EQ(Eval("got"), "hi!");
    EXPECT_EQ(Run("e.onText = nil"), "");
    EXPECT_FALSE(events->onText);
}

TEST_F(CallbackTest, ObjectArgumentsArriveAsTheirHandles) {
    // rawequal bypasses any __eq, so this demands the very same handle, although C++ passes a
    // plain Cell& and the script gets its own through a shared_ptr.
    EXPECT_EQ(Run("e.onCell = function(c, i) same = rawequal(c, Host.Events.Cell()); index = i end"), "");
    events->onCell(*cell, 4);
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_EQ(Eval("index"), "4");
}

TEST_F(CallbackTest, FunctionsKeepTheirIdentityBothWays) {
    EXPECT_EQ(Run("f = function(x) return x end; e.transform = f"), "");
    // Reading the field gives back the original function, not a new wrapper around the
    // std::function.
    EXPECT_EQ(Eval("rawequal(e.transform, f)"), "true");
    // The other direction: a std::function made in C++ is callable from Lua, 3 + 4 = 7, and an
    // argument that does not convert to int raises a Lua error.
    EXPECT_EQ(Eval("Host.Events.MakeAdder(3)(4)"), "7");
    EXPECT_EQ(Eval("Host.Events.MakeAdder(3)('x')"), "error: invalid arguments to host callback!");
}

TEST_F(CallbackTest, LuaErrorsReachTheHostCallerAsExceptions) {
    EXPECT_EQ(Run("e.transform = function(x) error('boom') end"), "");
    try {
        events->transform(1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "test:1: boom\nstack traceback:\n\t[C]: in function 'error'\n\ttest:1: in function <test:1>")
            << "a callback the host makes on its own carries the traceback of its error";
    }
    EXPECT_EQ(Run("e.transform = function(x) return 'text' end"), "");
    try {
        events->transform(1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Lua callback returned string, expected integer");
    }
    EXPECT_EQ(lua_gettop(L), 0);
    // Back through a host call, the error reaches the calling script.
    EXPECT_EQ(Eval("Host.Events.Apply(function() error('inner', 0) end, 1)"), "error: inner");
}

TEST_F(CallbackTest, TheReferenceIsReleasedWithTheLastCopy) {
    // f is local and alive holds its keys weakly, so after this chunk the callback in onText is
    // the only thing keeping the function alive.
    EXPECT_EQ(Run("local f = function() end; alive[f] = true; e.onText = f"), "");
    auto copy = events->onText;
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(AliveCount(), 1);
    events->onText = nullptr;
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(AliveCount(), 1);  // `copy` still holds it
    copy = nullptr;
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(AliveCount(), 0);
}

TEST_F(CallbackTest, ACallbackDroppedOnAnotherThreadIsReleasedByMaintain) {
    EXPECT_EQ(Run("local f = function() end; alive[f] = true; e.onText = f"), "");
    // The lambda is mutable so that it can clear its captured callback on the other thread. join
    // makes sure this has happened before Lua is used again.
    std::thread([f = std::move(events->onText)]() mutable { f = nullptr; }).join();
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    // Still counted: dropping the last copy on another thread does not release the reference
    // there. Maintain, called on the test's own thread, does it, and the next collection clears
    // the entry.
    EXPECT_EQ(AliveCount(), 1);
    Maintain(L);
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(AliveCount(), 0);
}

TEST_F(CallbackTest, ACallbackOutlivingItsStateIsHarmless) {
    EXPECT_EQ(Run("e.onText = function() end"), "");
    // This copy outlives the state. Calling it after Close has to throw.
    auto callback = events->onText;
    Close();
    EXPECT_THROW(callback("late"), std::runtime_error);
    callback = nullptr;  // releasing after the close must not touch the state
}

}  // namespace
}  // namespace tavimoor::bind::testing
