#pragma once
// The registered surface of a Lua state for editors and linters, read from the same registrations
// as the surface reference (Describe.h), so both stay true to what scripts can reach.
#include <lua.hpp>

#include <string>

namespace tavimoor::bind {

// Lua type annotations of everything under Host in the `---@class` / `---@field` / `---@param` /
// `---@return` / `---@enum` format that Lua language servers read: one class `Host.<full name>`
// per type (bases, properties, constants, nested types), every function with its parameters and
// result, one `---@overload` per further overload, constructors as overloads of the class,
// arithmetic metamethods as `---@operator`. The text is a valid Lua file (a `---@meta` library).
std::string AnnotateSurface(lua_State* L);

// A luacheck configuration (a `.luacheckrc`, Lua 5.3 standard library) whose read_globals give
// `Host` with every field it has: types, their statics, nested types, enumeration members and,
// below a static property whose value is a host type (`Host.GameMain.Instance`), that type's
// instance members. Writable properties may be assigned; everything else is read-only, so a
// misspelt or unknown host member is reported where the chain starts at `Host`.
std::string LuacheckGlobals(lua_State* L);

}  // namespace tavimoor::bind
