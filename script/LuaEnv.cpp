#include "script/LuaEnv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "script/LuaSocket.h"
#include "script/bind/Watchdog.h"

namespace tavimoor {

namespace {
LuaEnv::Initializer& initializer() {
    static LuaEnv::Initializer init;
    return init;
}
}  // namespace

void LuaEnv::SetInitializer(Initializer init) { initializer() = std::move(init); }

namespace {
// debug.traceback as a message handler, except that a message that has its traceback already
// (an interruption by the watchdog) keeps the one it has.
int addTraceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if ((message == nullptr && !lua_isnoneornil(L, 1)) || bind::CarriesTraceback(message)) return 1;
    luaL_traceback(L, L, message, 1);
    return 1;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "unprotected error in a Lua call: %s\n", message ? message : "(error object is not a string)");
    std::fflush(stderr);
    return 0;  // Lua aborts
}
}  // namespace

// Lua's allocator contract: free when newSize is 0, and a shrink never fails. Only growth is
// checked against the limit; Lua answers a refusal with a full collection and one more try.
// That second try is granted only when the collection left a margin below the limit: a heap that
// hovers at the limit would otherwise pay a full collection of everything live for nearly every
// allocation (seconds per frame at a large limit) before the script finally hears of it.
void* LuaEnv::allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) {
    Heap& heap = *static_cast<Heap*>(ud);
    // Without a block, oldSize is the kind of object wanted, not a size.
    const std::size_t before = ptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(ptr);
        heap.used -= before;
        return nullptr;
    }
    if (newSize > before) {
        const bool retry = std::exchange(heap.retrying, false);
        const std::size_t room = retry ? heap.limit - heap.limit / kRetryMarginDivisor : heap.limit;
        if (newSize - before > room - std::min(heap.used, room)) {
            heap.retrying = !retry;
            heap.refusals += heap.retrying;
            return nullptr;
        }
    }
    void* block = std::realloc(ptr, newSize);
    if (block == nullptr) {
        if (newSize > before) return nullptr;
        block = ptr;  // a shrink that realloc refused: the block stays, Lua counts the smaller size
    }
    heap.used = heap.used - before + newSize;
    return block;
}

namespace {
std::size_t checkedLimit(std::size_t bytes) {
    if (bytes == 0) throw std::invalid_argument("the script memory limit must be at least 1 byte");
    return bytes;
}
}  // namespace

LuaEnv::LuaEnv(std::size_t memoryLimit) : heap_{0, checkedLimit(memoryLimit)}, L_(lua_newstate(&LuaEnv::allocate, &heap_)) {
    if (L_ == nullptr) throw std::runtime_error("cannot create a Lua state");
    lua_atpanic(L_, &panic);
    luaL_openlibs(L_);
    // Modules come from the game's assets and the builtin list only: drop the searchers that would
    // load Lua or native modules from the machine's file system.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    for (lua_Integer i = luaL_len(L_, -1); i > 1; --i) {
        lua_pushnil(L_);
        lua_rawseti(L_, -2, i);
    }
    lua_pop(L_, 2);
    traceback_ = &addTraceback;
    bind::Watchdog::WatchCoroutines(L_);
    OpenLuaSocket(L_);
    if (initializer()) runInitializer();
}

namespace {

// Runs the initializer under lua_pcall, so a Lua error raised while registering is caught; a C++
// exception is caught inside and raised as a Lua error only after the C++ frames are gone.
int protectedInit(lua_State* L) {
    bool failed = false;
    {
        std::string message;
        try {
            initializer()(L);
        } catch (const std::exception& e) {
            message = e.what();
            failed = true;
        }
        if (failed) lua_pushlstring(L, message.data(), message.size());
    }
    return failed ? lua_error(L) : 0;
}

}  // namespace

void LuaEnv::runInitializer() {
    lua_pushcfunction(L_, protectedInit);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(error object is not a string)";
        lua_close(L_);
        throw std::runtime_error("cannot set up the Lua environment: " + message);
    }
}

LuaEnv::~LuaEnv() { lua_close(L_); }

void LuaEnv::AddLoader(lua_CFunction searcher) {
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    lua_pushcfunction(L_, searcher);
    lua_rawseti(L_, -2, luaL_len(L_, -2) + 1);
    lua_pop(L_, 2);
}

void LuaEnv::AddBuildin(const char* name, lua_CFunction open) {
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, open);
    lua_setfield(L_, -2, name);
    lua_pop(L_, 1);
}

void LuaEnv::DoString(std::string_view chunk, const char* chunkName) {
    const int top = lua_gettop(L_);
    const int handler = PushTraceback();
    int rc = luaL_loadbuffer(L_, chunk.data(), chunk.size(), chunkName);
    if (rc == LUA_OK) {
        const bind::ScriptCall call(L_, chunkName);
        rc = lua_pcall(L_, 0, 0, handler);
    }
    if (rc != LUA_OK) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(error object is not a string)";
        lua_settop(L_, top);
        throw std::runtime_error(message);
    }
    lua_settop(L_, top);
}

}  // namespace tavimoor
