/* The least a Lua-scripted game loop does: a Lua 5.3 state with the standard libraries, an empty
 * global function Update, and a loop calling it once per frame as a host calls LuaMain.Update
 * (look the function up, lua_pcall it). `bench_park_embed FRAMES` runs FRAMES frames and prints
 * the mean wall time of one frame in nanoseconds on standard output. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

int main(int argc, char** argv) {
    const long frames = argc > 1 ? atol(argv[1]) : 1;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, "function Update() end") != LUA_OK) return 1;
    const double start = now();
    for (long i = 0; i < frames; ++i) {
        lua_getglobal(L, "Update");
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) return 1;
    }
    const double elapsed = now() - start;
    printf("%.3f\n", frames > 0 ? elapsed / (double)frames : 0.0);
    lua_close(L);
    return 0;
}
