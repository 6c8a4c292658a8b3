// LuaSocket in the host's Lua environment: its C core is a shared library opened on the first
// `require`, and it must run on the host's own Lua, not on a second copy of the interpreter that
// some library brought along (two copies each keep their own static objects, and a state made by
// one breaks in subtle ways when the other works on it).
#include "script/LuaEnv.h"
#include "tests/script/host/RunAndRead.h"

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavimoor {
namespace {

using testing::RunAndRead;

TEST(LuaSocket, AScriptTalksToItselfOverLoopbackTcp) {
    LuaEnv env;
    EXPECT_EQ(RunAndRead(env, R"(
        local socket = require "socket"
        local server = assert(socket.bind("127.0.0.1", 0))
        server:settimeout(5)
        local _, port = server:getsockname()
        local client = assert(socket.connect("127.0.0.1", port))
        client:settimeout(5)
        local peer = assert(server:accept())
        peer:settimeout(5)
        assert(client:send("ping\n"))
        local got = assert(peer:receive("*l"))
        assert(peer:send("pong\n"))
        local back = assert(client:receive("*l"))
        client:close() peer:close() server:close()
        result = table.concat({got, back, math.type(socket.gettime()), tostring(require "socket.core" == socket)}, " ")
    )"), "ping pong float true");
}

// The base addresses of the loaded objects (the executable included) that define lua_newstate.
std::set<const void*> ObjectsDefiningLuaNewstate() {
    std::set<const void*> bases;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            void* handle = dlopen(info->dlpi_name[0] != '\0' ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
            if (handle == nullptr) return 0;
            Dl_info where{};
            if (void* symbol = dlsym(handle, "lua_newstate"); symbol != nullptr && dladdr(symbol, &where) != 0)
                static_cast<std::set<const void*>*>(out)->insert(where.dli_fbase);
            dlclose(handle);
            return 0;
        },
        &bases);
    return bases;
}

TEST(LuaSocket, TheSocketLibraryBindsToTheHostsOwnLua) {
    LuaEnv env;
    env.DoString("require 'socket.core'", "test");
    // What the socket library's calls resolve to: the global scope's Lua C API, which must be the
    // very functions the host's state was made with.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "lua_newstate"), reinterpret_cast<void*>(&lua_newstate));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "luaL_checkudata"), reinterpret_cast<void*>(&luaL_checkudata));
    Dl_info host{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&lua_newstate), &host), 0);
    EXPECT_EQ(ObjectsDefiningLuaNewstate(), std::set<const void*>{host.dli_fbase});
}

}  // namespace
}  // namespace tavimoor
