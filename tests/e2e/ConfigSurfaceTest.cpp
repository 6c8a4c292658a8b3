#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

// The table reader from a script of a packed, scrambled project on android: the Lua suite
// fixtures/luatest/.../ConfigSurface.lua.txt reads the tables written here.
TEST(ConfigSurface, ReaderFromScripts) {
    Project p = LuaSuite("surface_config", "ConfigSurface");
    p.Write("Assets/RawResources/Config/Cats.txt", "id\tname\tgroups\tnote\r\n2\t橘猫\t[1,2],[3,4]\t\r\n\r\n3\r\n");
    Result r = p.Run({"--dt", "0.02", "--frames", "100"});
    ExpectSuitePassed(r);
    // The reader's warnings reach the platform log byte for byte.
    EXPECT_TRUE(r.Has("Warning: 配置表读取 第 3 行 数据为空：Assets/RawResources/Config/Cats.txt")) << r.Text();
    EXPECT_TRUE(r.Has("Warning: 配置表读取 失败：Assets/RawResources/Config/Missing.txt")) << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
