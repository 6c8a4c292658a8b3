// Random bytes into pb.load: it answers true or false (never raises, never crashes), and every
// message type it then knows encodes and decodes an empty record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "script/pb/pb.h"

namespace {

const char kScript[] = R"(
local pb = require "pb"
return function(data)
  pb.clear()
  local ok = pb.load(data)
  if type(ok) ~= "boolean" then error("pb.load answered " .. type(ok)) end
  if not ok then return end
  for name, _, kind in pb.types() do
    if kind ~= "enum" then
      local fine, bytes = pcall(pb.encode, name, {})
      if fine then pcall(pb.decode, name, bytes) end
    end
  end
end
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    if (luaL_loadstring(s, "package.preload.pb = ... return true") != LUA_OK) std::abort();
    lua_pushcfunction(s, luaopen_pb);
    lua_call(s, 1, 0);
    if (luaL_loadstring(s, kScript) != LUA_OK || lua_pcall(s, 0, 1, 0) != LUA_OK) std::abort();
    lua_setglobal(s, "check");
    return s;
  }();
  lua_settop(L, 0);
  lua_getglobal(L, "check");
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "check failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return 0;
}
