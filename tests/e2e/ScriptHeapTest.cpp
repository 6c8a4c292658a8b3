// The script heap over a long session: frames that each leave a little garbage behind (host values
// read and written, as every game's Update does) keep the heap near what is live, instead of
// letting it grow for hours until the memory limit stops the scripts.
#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

TEST(ScriptHeap, ALongSessionOfSmallGarbageStaysNearTheLiveHeap) {
    Project p("script_heap");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
local cat
function LuaMain.InitAndRun() cat = Host.GameObject("Cat").transform end
function LuaMain.Update()
    local n = Host.Time.frameCount
    local at = cat.localPosition
    at.x = n % 7
    cat.localPosition = at
    if n == 100000 then
        Host.Logger.Log(string.format("heap %.0f KiB", collectgarbage("count")))
        Host.Application.Quit(0)
    end
end
)");
    Result r = p.Run({"--dt", "0.02", "--frames", "200000"});
    ASSERT_EQ(r.status, 0) << r.Text();
    double kib = -1;
    for (const auto& line : r.lines)
        if (std::sscanf(line.c_str(), "Log: heap %lf KiB", &kib) == 1) break;
    // Live: well under 200 KiB. Left to Lua's own pace the heap had reached about 6 MiB here.
    EXPECT_GE(kib, 0) << r.Text();
    EXPECT_LT(kib, 1024) << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
