// Random bytes into pb.decode("pb_game.Account"): every outcome is either a table or a Lua error
// carrying a message; a decoded table re-encodes to bytes that decode to an equal table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "script/pb/pb.h"

namespace {

const char kScript[] = R"(
local pb = require "pb"
local function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b or (a ~= a and b ~= b) end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
return function(data)
  local ok, t = pcall(pb.decode, "pb_game.Account", data)
  if not ok then
    if type(t) ~= "string" then error("non-string error") end
    return
  end
  local again = pb.decode("pb_game.Account", pb.encode("pb_game.Account", t))
  if not same(t, again) then error("decode(encode(t)) differs from t") end
end
)";

lua_State* Env() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    tavimoor::pb::OpenInto(s);
    if (luaL_loadstring(s, kScript) != LUA_OK || lua_pcall(s, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "fuzz set-up failed: %s\n", lua_tostring(s, -1));
      std::abort();
    }
    lua_setglobal(s, "check");
    return s;
  }();
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = Env();
  lua_settop(L, 0);
  lua_getglobal(L, "check");
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "check failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  static unsigned runs = 0;
  if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
