// Host errors as Lua errors, no leaks over many calls, the stack-balance guard.
#include "LuaFixture.h"

namespace tavimoor::bind::testing {
namespace {

struct Counter {
    static inline int alive = 0;
    Counter() { ++alive; }
    ~Counter() { --alive; }
};

struct Disk {
    int level = 0;
    static void Fail(const std::string& why) {
        Counter c;  // must be destroyed although the call ends in a Lua error
        throw std::runtime_error(why);
    }
    static void Odd() { throw 42; }
    void SetLevel(int v) {
        if (v < 0) throw std::invalid_argument("negative level");
        level = v;
    }
    int GetLevel() const { return level; }
    static int Parse(const std::string& s) { return std::stoi(s); }
};

// A hand-written binding using the check helpers.
int Sum(lua_State* L) {
    Push(L, Check<int>(L, 1) + Check<const platform::Vector2&>(L, 2).x);
    return 1;
}

class RuntimeTest : public LuaTest {
protected:
    RuntimeTest() {
        host->Class<Disk>("Disk")
            .Constructor<>()
            .StaticFunction("Fail", &Disk::Fail)
            .StaticFunction("Odd", &Disk::Odd)
            .StaticFunction("Parse", &Disk::Parse)
            .StaticFunction("Twice", [](const std::function<int(int)>& f) { return f(f(1)); })
            .Property("level", &Disk::GetLevel, &Disk::SetLevel)
            .RawStaticFunction("Sum", &Guarded<&Sum>);
    }
    // Two cycles: the first runs the finalizers of dropped handles, the second frees them.
    void Collect() {
        Maintain(L);
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    int RegistrySize() {
        lua_pushnil(L);
        int n = 0;
        while (lua_next(L, LUA_REGISTRYINDEX)) {
            ++n;
            lua_pop(L, 1);
        }
        return n;
    }
};

TEST_F(RuntimeTest, HostExceptionsBecomeLuaErrorsWithTheirMessage) {
    EXPECT_EQ(Run("Host.Disk.Fail('disk full')"), "disk full");
    EXPECT_EQ(Counter::alive, 0);
    EXPECT_EQ(Eval("select(2, pcall(Host.Disk.Fail, 'again'))"), "again");
    EXPECT_EQ(Run("Host.Disk.Odd()"), "unknown C++ exception");
    EXPECT_EQ(Run("d = Host.Disk(); d.level = 3; d.level = -1"), "negative level");
    EXPECT_EQ(Eval("d.level"), "3");  // the failed assignment left the state as it was
    EXPECT_EQ(Run("Host.Disk.Parse('x')"), "stoi");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(RuntimeTest, CheckHelpersNameTheExpectedType) {
    EXPECT_EQ(Eval("Host.Disk.Sum(1, Host.Vector2(2, 0))"), "3.0");
    EXPECT_EQ(Eval("Host.Disk.Sum('1', Host.Vector2(2, 0))"), "error: bad argument #1 (integer expected, got string)");
    EXPECT_EQ(Eval("Host.Disk.Sum(1, Host.Vector3())"), "error: bad argument #2 (platform::Vector2 expected, got Vector3)");
}

TEST_F(RuntimeTest, ManyCallsLeaveNoReferencesOrMemoryBehind) {
    const char* loop =
        "for i = 1, 20000 do "
        "  local d = Host.Disk(); d.level = i % 7; local x = d.level "
        "  Host.Disk.Parse(tostring(i)); Host.Disk.Twice(function(v) return v + 1 end) "
        "  local v = Host.Vector3(i, i, i); v.x = 1 "
        "  pcall(Host.Disk.Fail, 'e') "
        "  if i % 500 == 0 then collectgarbage() end "  // caps the live handles, hence the cache size
        "end";
    ASSERT_EQ(Run(loop), "");
    Collect();
    int registry = RegistrySize();
    int kb = lua_gc(L, LUA_GCCOUNT, 0);
    for (int round = 0; round < 3; ++round) ASSERT_EQ(Run(loop), "");
    Collect();
    EXPECT_LE(RegistrySize(), registry);
    // Three more rounds are 60000 iterations: a leak of even a few bytes per call shows.
    EXPECT_LE(lua_gc(L, LUA_GCCOUNT, 0), kb + 64);
}

TEST_F(RuntimeTest, StackGuardPassesWhenBalanced) {
    TAVIMOOR_STACK_CHECK(L, 0);
    {
        StackGuard guard(L, 2);
        lua_pushnil(L);
        lua_pushnil(L);
    }
    lua_pop(L, 2);
}

TEST_F(RuntimeTest, StackGuardAbortsWhenABindingLeavesTheWrongCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StackGuard guard(L, 1);
            lua_pushnil(L);
            lua_pushnil(L);
        },
        "expected 1 values on the stack, found 2");
}

TEST_F(RuntimeTest, UsingTheLibraryOnAnUnopenedStateIsAClearError) {
    lua_State* other = luaL_newstate();
    EXPECT_THROW(GetState(other), std::logic_error);
    EXPECT_TRUE(IsNullObject(other, 1));
    Maintain(other);  // nothing to do, and no failure
    lua_close(other);
}

}  // namespace
}  // namespace tavimoor::bind::testing
