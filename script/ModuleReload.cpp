/*
 * Replaces the functions of loaded Lua modules in place by means of an embedded Lua script, with a
 * thin C++ function around it. The script works in three passes: it runs every changed chunk and
 * collects the new tables, merges each new table into its old one, then calls the OnReload hooks
 * in sorted name order. A chunk that raises in the first pass ends the script before any merge
 * begins. The C++ side compiles the script, passes it both lists and the loader, and turns a
 * raised error into an exception and the returned hook errors into log lines.
 */
#include "script/ModuleReload.h"

#include <lua.hpp>

#include <stdexcept>

#include "platform/core/Log.h"
#include "script/bind/Watchdog.h"

namespace tavimoor {

namespace {

// Runs with (names, changedPaths, load); answers the errors of the OnReload calls. Everything
// that can fail runs before the first loaded table changes.
constexpr const char kReload[] = R"lua(
local names, paths, load = ...
local loaded = package.loaded
local getupvalue, setupvalue, upvaluejoin, getinfo = debug.getupvalue, debug.setupvalue, debug.upvaluejoin, debug.getinfo

-- f and every function it reaches through upvalues that was compiled from the same file.
local function closures(f, source, into)
    if into[f] or getinfo(f, "S").source ~= source then return end
    into[f] = true
    for i = 1, math.huge do
        local name, value = getupvalue(f, i)
        if name == nil then break end
        if type(value) == "function" then closures(value, source, into) end
    end
end

local function closuresOf(module, source)
    local all = {}
    for _, v in pairs(module) do
        if type(v) == "function" then closures(v, source, all) end
    end
    return all
end

local fresh = {}
for _, name in ipairs(names) do
    local old = loaded[name]
    if old ~= nil then
        if type(old) ~= "table" then error("the module " .. name .. " is no table", 0) end
        local chunk, file = load(name)
        local new = chunk(name, file)
        if new == nil then new = loaded[name] end
        if type(new) ~= "table" then error("the module " .. name .. " gave no table", 0) end
        fresh[#fresh + 1] = { name = name, old = old, new = new, source = getinfo(chunk, "S").source }
    end
end

for _, m in ipairs(fresh) do
    local old, new = m.old, m.new
    if old ~= new then
        local keep = {}
        local list = rawget(new, "KeepOnReload")
        if type(list) ~= "table" then list = rawget(old, "KeepOnReload") end
        if type(list) == "table" then
            for _, name in ipairs(list) do keep[name] = false end
        end
        for f in pairs(closuresOf(old, m.source)) do
            for i = 1, math.huge do
                local name = getupvalue(f, i)
                if name == nil then break end
                if keep[name] == false then keep[name] = { f, i } end
            end
        end
        for f in pairs(closuresOf(new, m.source)) do
            for i = 1, math.huge do
                local name, value = getupvalue(f, i)
                if name == nil then break end
                if keep[name] then
                    upvaluejoin(f, i, keep[name][1], keep[name][2])
                elseif value == new then
                    setupvalue(f, i, old)
                end
            end
        end
        for k, v in pairs(new) do
            if type(v) == "function" or rawget(old, k) == nil then rawset(old, k, v) end
        end
        for k, v in pairs(old) do
            if type(v) == "function" and rawget(new, k) == nil then rawset(old, k, nil) end
        end
        loaded[m.name] = old
        for k, v in pairs(_G) do
            if v == new then rawset(_G, k, old) end
        end
    end
end

local notified = {}
for name, module in pairs(loaded) do
    if name ~= "_G" and type(module) == "table" and type(rawget(module, "OnReload")) == "function" then
        notified[#notified + 1] = name
    end
end
table.sort(notified)
local errors = {}
for _, name in ipairs(notified) do
    local ok, err = xpcall(loaded[name].OnReload, debug.traceback, paths)
    if not ok then errors[#errors + 1] = name .. ".OnReload: " .. tostring(err) end
end
return errors
)lua";

// Leaves one new table on top of the stack; an empty vector gives an empty table, over which the
// script's ipairs loops do nothing.
void pushList(lua_State* L, const std::vector<std::string>& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        lua_pushlstring(L, items[i].data(), items[i].size());
        // Lua sequences start at 1, so items {"a", "b"} become t[1] = "a" and t[2] = "b". The
        // table sits at -2 under the string, which this call pops.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
}

}  // namespace

void ReloadModules(lua_State* L, const std::vector<std::string>& names, const std::vector<std::string>& changedPaths,
                   int (*load)(lua_State* L)) {
    // Every exit below, thrown or normal, resets the stack to this height.
    const int top = lua_gettop(L);
    // The size leaves out the literal's terminating zero byte. The leading "=" makes Lua use the
    // rest of the chunk name as it stands in error positions.
    if (luaL_loadbuffer(L, kReload, sizeof kReload - 1, "=module reload") != LUA_OK) {
        // Copied before the stack is reset, because Lua may collect the string once it is popped.
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        throw std::logic_error("module reload: " + message);
    }
    // The push order must match the script's first line, which unpacks names, paths and load from
    // its arguments.
    pushList(L, names);
    pushList(L, changedPaths);
    lua_pushcfunction(L, load);
    // Declared outside the braces so that the call guard is gone before the outcome is handled.
    int status;
    {
        const bind::ScriptCall watched(L, "module reload");
        // No message handler: the reason is one line, where the module failed.
        status = lua_pcall(L, 3, 1, 0);
    }
    if (status != LUA_OK) {
        // lua_tostring gives null for an error value that is neither string nor number, such as a
        // table, and std::string must not be built from null.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        lua_settop(L, top);
        throw std::runtime_error(message);
    }
    // On success the single result is the list of hook errors; with no failures its length is 0
    // and the loop is skipped.
    const lua_Integer errors = luaL_len(L, -1);
    for (lua_Integer i = 1; i <= errors; ++i) {
        lua_rawgeti(L, -1, i);
        if (const char* error = lua_tostring(L, -1)) platform::Log::Error(std::string("watch: ") + error);
        // Brings the list back to the top, where the next lua_rawgeti expects it at -1.
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

}  // namespace tavimoor
