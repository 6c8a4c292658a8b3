// The whole surface registered on first use, one root at a time, is the surface registered at once.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/bind/Describe.h"
#include "script/bind/Module.h"
#include "surface/Surface.h"

namespace tavimoor::surface {
namespace {

// Owns one Lua interpreter, closed by lua_close when the State goes out of scope. The standard
// libraries are opened because the test expressions use table, string and assert.
struct State {
    State() : L(luaL_newstate(), &lua_close) { luaL_openlibs(L.get()); }
    // The text is wrapped in tostring, so nil, booleans and numbers come back as "nil", "true" or
    // "1". A loop must therefore be passed as a function that is called on the spot. A failing
    // expression yields text starting with "error: ", which then shows up in the failed
    // comparison.
    std::string Eval(const std::string& expr) {
        const std::string code = "return tostring(" + expr + ")";
        if (luaL_dostring(L.get(), code.c_str()) != LUA_OK) return std::string("error: ") + lua_tostring(L.get(), -1);
        std::string out = lua_tostring(L.get(), -1);
        lua_pop(L.get(), 1);
        return out;
    }
    std::unique_ptr<lua_State, decltype(&lua_close)> L;
};

TEST(LazySurface, RootByRootInAnyOrderGivesTheSurfaceRegisteredAtOnce) {
    State eager;
    {
        bind::Module host(eager.L.get());
        for (auto registration : Registrations()) registration(host);
    }
    const std::string expected = bind::DescribeSurface(eager.L.get());
    // pairs gives no fixed order, so the names are sorted. They are joined by single spaces, which
    // is why the lazy pass below expects the number of spaces plus one.
    const std::string roots = eager.Eval(
        "(function() local n = {} for k in pairs(Host) do n[#n + 1] = k end table.sort(n) return table.concat(n, ' ') end)()");

    State lazy;
    RegisterAll(lazy.L.get());
    // next reads the table without calling __index, so looking does not itself register anything.
    EXPECT_EQ(lazy.Eval("next(Host)"), "nil") << "nothing is registered before it is used";
    EXPECT_EQ(lazy.Eval("Host.Application.Quit ~= nil"), "true");
    // Iterating with next again bypasses metamethods: after one use of Application, the table
    // holds that single root.
    EXPECT_EQ(lazy.Eval("(function() local n = 0 for _ in next, Host do n = n + 1 end return n end)()"), "1");
    // Backwards, so that a type tends to come before the bases and roots it names.
    EXPECT_EQ(lazy.Eval("(function() local n = {} for k in ('" + roots + "'):gmatch('%S+') do table.insert(n, 1, k) end "
                        "for _, k in ipairs(n) do assert(Host[k] ~= nil, k) end return #n end)()"),
              std::to_string(std::count(roots.begin(), roots.end(), ' ') + 1));
    EXPECT_EQ(bind::DescribeSurface(lazy.L.get()), expected);
}

}  // namespace
}  // namespace tavimoor::surface
