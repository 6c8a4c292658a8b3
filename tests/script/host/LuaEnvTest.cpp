// The Lua environment's heap limit: a runaway script meets Lua's "not enough memory" error, which it
// can catch, and the environment stays usable afterwards.
#include "script/LuaEnv.h"
#include "tests/script/host/RunAndRead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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
