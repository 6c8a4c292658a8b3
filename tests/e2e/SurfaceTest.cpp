#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

// Runs the Lua test script fixtures/<name>.lua as LuaMain inside the host. The script reports each
// case as "PASS name" or "FAIL name: why" and closes with "N passed, M failed".
Result runLuaSuite(const std::string& name, const std::vector<std::string>& extra = {}) {
    Project p("surface_" + name);
    p.CopyFixture("luatest");
    p.Write("Assets/LuaScript/Suite.lua.txt", "return require('" + name + "')");
    std::vector<std::string> options = {"--dt", "0.02", "--frames", "200"};
    options.insert(options.end(), extra.begin(), extra.end());
    return p.Run(options);
}

void expectAllPassed(const Result& r) {
    EXPECT_EQ(r.status, 0) << r.Text();
    bool closed = false;
    for (const auto& line : r.lines) {
        EXPECT_EQ(line.find("FAIL "), std::string::npos) << line;
        if (line.find(" passed, 0 failed") != std::string::npos) closed = true;
    }
    EXPECT_TRUE(closed) << "the suite did not finish:\n" << r.Text();
}

TEST(Surface, BootTypesFromScripts) { expectAllPassed(runLuaSuite("BootSurface")); }
TEST(Surface, BindingRulesFromScripts) { expectAllPassed(runLuaSuite("BindingRules")); }

}  // namespace
}  // namespace tavimoor::e2e
