#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

// The Lua suites of fixtures/luatest, run inside the host on a packed, scrambled android project.
TEST(Surface, BootTypesFromScripts) {
    Result r = LuaSuite("surface_boot", "BootSurface").Run({"--dt", "0.02", "--frames", "200"});
    ExpectSuitePassed(r);
    EXPECT_TRUE(r.Has("Log: 42")) << "Logger.Log of a number";
    EXPECT_TRUE(r.Has("Warning: careful"));
}

TEST(Surface, PhysicsFromScripts) {
    ExpectSuitePassed(LuaSuite("surface_physics", "PhysicsSurface").Run({"--dt", "0.02", "--frames", "400"}));
}

TEST(Surface, SystemValuesFromScripts) {
    ExpectSuitePassed(LuaSuite("surface_system", "SystemSurface").Run({"--dt", "0.02", "--frames", "120"}));
}

TEST(Surface, SkeletonsFromScripts) {
    ExpectSuitePassed(LuaSuite("surface_skeleton", "SkeletonSurface").Run({"--dt", "0.02", "--frames", "200"}));
}

TEST(Surface, BindingRulesFromScripts) {
    ExpectSuitePassed(LuaSuite("surface_binding", "BindingRules").Run({"--dt", "0.02", "--frames", "200"}));
}

// A window from a packed template: shown twice, parts injected, its button pressed and its list
// filled and dragged through the input queue, then closed.
TEST(Surface, WindowsFromScripts) {
    ExpectSuitePassed(LuaSuite("surface_ui", "UiSurface").Run({"--dt", "0.02", "--frames", "300", "--screen", "1000,1200"}));
}

}  // namespace
}  // namespace tavimoor::e2e
