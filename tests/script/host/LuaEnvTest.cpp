// The Lua environment's heap limit: a runaway script meets Lua's "not enough memory" error, which it
// can catch, and the environment stays usable afterwards.
#include "script/LuaEnv.h"
#include "tests/script/host/RunAndRead.h"
#include "tests/support/InChild.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavimoor {
namespace {

using testing::RunAndRead;

TEST(LuaEnvMemoryLimit, ARunawayScriptGetsNotEnoughMemoryAndTheHostGoesOn) {
    LuaEnv env(32u << 20);
    EXPECT_EQ(env.MemoryLimitOfThis(), 32u << 20);
    const std::size_t idle = env.MemoryInUse();
    EXPECT_GT(idle, 0u);
    EXPECT_LT(idle, 1u << 20);

    // The loop of a careless script: without the limit it runs until the system kills the process.
    EXPECT_EQ(RunAndRead(env, R"(
        local ok, err = pcall(function() local t = {} for i = 1, 1e10 do t[i] = string.rep("x", 1000) .. i end end)
        result = tostring(ok) .. " " .. tostring(err))"),
              "false not enough memory");
    EXPECT_LE(env.MemoryInUse(), 32u << 20);

    // The garbage goes, and the environment works as before.
    EXPECT_EQ(RunAndRead(env, "collectgarbage() local t = {} for i = 1, 1000 do t[i] = i * 2 end result = t[1000]"), "2000");
    EXPECT_LT(env.MemoryInUse(), idle + (1u << 20));

    // Uncaught, the error reaches the host as any script error does.
    try {
        env.DoString("local s = string.rep('y', 64 * 1024 * 1024)", "test");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not enough memory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(RunAndRead(env, "result = 1 + 1"), "2");
}

// A heap that stays at the limit while the script keeps making garbage: each allocation that does
// not fit makes Lua collect everything, so the limit must be reached after a few of those, not
// after one per allocation. In a child, since the fault is a run that seems to hang.
TEST(LuaEnvMemoryLimit, TheLimitIsReachedAfterAFewFullCollections) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"live strings and garbage tables",
         "local t = {} for i = 1, 1e10 do local g = { i } t[i] = string.rep('x', 100) .. i end"},
        {"live strings and garbage strings",
         "local t = {} for i = 1, 1e10 do t[#t + 1] = ('%d'):format(i) local s = table.concat({ 'a', i }) end"},
    };
    for (const auto& [name, loop] : cases) {
        SCOPED_TRACE(name);
        const test::ChildEnd end = test::RunInChild([loop = std::string(loop)](std::string& out) {
            LuaEnv env(16u << 20);
            out = RunAndRead(env, "local ok, err = pcall(function() " + loop + " end) result = tostring(err)");
            out += " / " + std::to_string(env.RefusalsAtLimit());
            return 0;
        });
        ASSERT_TRUE(end.finished) << "still collecting at the limit";
        const auto slash = end.output.find(" / ");
        ASSERT_NE(slash, std::string::npos) << end.output;
        EXPECT_EQ(end.output.substr(0, slash), "not enough memory");
        EXPECT_LE(std::stoul(end.output.substr(slash + 3)), 6u) << "full collections at the limit";
    }
}

TEST(LuaEnvMemoryLimit, EachEnvironmentHasTheLimitItIsMadeWith) {
    LuaEnv plain;
    LuaEnv limited(8u << 20);
    EXPECT_EQ(limited.MemoryLimitOfThis(), 8u << 20);
    EXPECT_THROW(limited.DoString("local s = string.rep('y', 16 * 1024 * 1024)", "test"), std::runtime_error);
    EXPECT_EQ(plain.MemoryLimitOfThis(), LuaEnv::kDefaultMemoryLimit);
    EXPECT_NO_THROW(plain.DoString("local s = string.rep('y', 16 * 1024 * 1024)", "test"));
    EXPECT_THROW(LuaEnv(0), std::invalid_argument);
}

}  // namespace
}  // namespace tavimoor
