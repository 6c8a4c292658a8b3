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

// Every row of the surface contract (fixtures/luatest/Assets/RawResources/SurfaceContract.txt).
TEST(Surface, TheContractHolds) {
    ExpectSuitePassed(LuaSuite("surface_contract", "Contract").Run({"--dt", "0.02", "--frames", "20"}));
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

namespace tavimoor::e2e {
namespace {

TEST(Surface, TransitionsAndTweensFromScripts) {
    Result r = LuaSuite("surface_transition", "TransitionSurface").Run({"--dt", "0.02", "--frames", "600"});
    ExpectSuitePassed(r);
    EXPECT_TRUE(r.Has("Exception: Assets/LuaScript/TransitionSurface.lua.txt:115: curtain stuck"))
        << "the failing curtain animation is logged\n" << r.Text();
    EXPECT_TRUE(r.Has("Warning: SceneTransition: a transition is running; the transition to \"TweenA\" is ignored"));
}

TEST(Surface, PropertyAndSpringTweensAndGesturesFromScripts) {
    Result r = LuaSuite("surface_tweenkit", "TweenKitSurface").Run({"--dt", "0.02", "--frames", "600"});
    ExpectSuitePassed(r);
    EXPECT_TRUE(r.HasPrefix("Exception: Assets/LuaScript/TweenKitSurface.lua.txt:42: setter broke\\nstack traceback:"))
        << "the failing setter is logged\n" << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e

namespace tavimoor::e2e {
namespace {

// Templates from the packaged resources and from a bundle, clones of live objects, and the engine
// members scripts use on what they spawn.
TEST(Surface, SpawningAndEngineMembersFromScripts) {
    Project p = LuaSuite("surface_spawn", "SpawnSurface");
    p.Write("bundles.json", R"({"spawn.ab": ["Assets/Spawn/Bundled/**"]})");
    Result r = p.Run({"--dt", "0.02", "--frames", "200"});
    ExpectSuitePassed(r);
    EXPECT_FALSE(std::filesystem::exists(p.content / "resources/Assets/Spawn/Bundled/Sparkle.prefab"))
        << "the bundled template is not also a packaged resource";
}

}  // namespace
}  // namespace tavimoor::e2e
