// Reloading modules in place inside a running environment: what the game holds stays, what the
// new code brings comes in, and a module that cannot be reloaded changes nothing.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <stdexcept>
#include <string>

#include "script/LuaEnv.h"
#include "script/ModuleReload.h"

namespace tavimoor {
namespace {

// The module sources the environment's searcher and the reload read, by module name.
std::map<std::string, std::string>& sources() {
    static std::map<std::string, std::string> s;
    return s;
}

int loadModule(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    auto it = sources().find(name);
    if (it == sources().end()) return luaL_error(L, "no module %s", name.c_str());
    const std::string chunkName = "@" + name + ".lua";
    if (luaL_loadbuffer(L, it->second.data(), it->second.size(), chunkName.c_str()) != LUA_OK) return lua_error(L);
    lua_pushstring(L, chunkName.c_str() + 1);
    return 2;
}

void reload(LuaEnv& env, const std::vector<std::string>& names) { ReloadModules(env.L(), names, {"a.txt", "b.txt"}, &loadModule); }

// Version `v` of a module whose Bump goes through a local helper, with a kept and a fresh upvalue,
// a count in its table and a global pointing at its table.
std::string counter(int v, const std::string& more = "") {
    const std::string step = std::to_string(v == 1 ? 1 : 10);
    return "local M = { state = " + std::to_string(v * 100) + ", v" + std::to_string(v) + " = true, KeepOnReload = { 'kept' } }\n"
           "local kept, fresh = { n = 0 }, { n = 0 }\n"
           "local function bump() kept.n = kept.n + " + step + "; fresh.n = fresh.n + " + step + " end\n"
           "function M.Bump() bump(); M.state = M.state + 1 end\n"
           "function M.Version() return " + std::to_string(v) + " end\n"
           "function M.Counts() return kept.n, fresh.n end\n" + more +
           "Counter = M\nreturn M\n";
}

class ModuleReload : public testing::Test {
protected:
    void SetUp() override {
        sources() = {{"counter", counter(1, "function M.Gone() end\n")}};
        env.AddLoader(&loadModule);
        env.DoString("held = require('counter'); held.Bump(); held.Bump()", "test");
    }
    LuaEnv env;
};

TEST_F(ModuleReload, FunctionsAreReplacedAndTheStateStays) {
    sources()["counter"] = counter(2);
    sources()["later"] = "return { loaded = true }";
    sources()["listener"] = "local L = {}\nfunction L.OnReload(paths) Heard = table.concat(paths, ' ') end\nreturn L\n";
    sources()["grumpy"] = "return { OnReload = function() error('grr') end }";
    env.DoString("require('listener'); require('grumpy')", "test");
    reload(env, {"counter", "later"});
    env.DoString(R"(
        assert(held == package.loaded.counter and Counter == held, "the loaded table stays the module")
        assert(held.Version() == 2 and held.Gone == nil, "functions replaced, a function gone")
        assert(held.state == 102 and held.v1 and held.v2, "values kept, new values in")
        held.Bump()
        assert(held.state == 103, "the new code counts in the kept table")
        local kept, fresh = held.Counts()
        assert(kept == 12, "the kept upvalue: " .. kept)
        assert(fresh == 10, "the fresh upvalue: " .. fresh)
        assert(package.loaded.later == nil, "a module not loaded yet is left to require")
        assert(Heard == "a.txt b.txt", "OnReload hears the paths, past one that raises")
    )", "test");
}

TEST_F(ModuleReload, AModuleThatCannotBeReloadedChangesNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"raises", "error('boom')"},
        {"no table", "return 1"},
        {"syntax", "return {"},
    };
    for (const auto& [what, source] : cases) {
        SCOPED_TRACE(what);
        sources()["counter"] = source;
        EXPECT_THROW(reload(env, {"counter"}), std::runtime_error);
        env.DoString("assert(held.Version() == 1 and held.Gone and package.loaded.counter == held and Counter == held)", "test");
    }
    // A loaded module that is no table, before one that is: neither changes.
    sources()["counter"] = counter(2);
    sources()["flag"] = "return true";
    env.DoString("require('flag')", "test");
    EXPECT_THROW(reload(env, {"flag", "counter"}), std::runtime_error);
    env.DoString("assert(held.Version() == 1)", "test");
}

}  // namespace
}  // namespace tavimoor
