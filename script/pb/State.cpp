// The current pb state of an environment: made on first use, swapped by pb.state, given the game
// schema when OpenInto asked for it. Errors raised here use lua_error, which longjmps: no C++
// object with a destructor may be alive in a frame that can raise.
#include "script/pb/State.h"

#include <new>

#include "proto/SchemaDescriptor.h"

namespace tavimoor::pb {
namespace {

const char kCurrentStateKey = 0;  // its address keys the current state in the registry
// Set by OpenInto: the first state made in this environment is given the game schema. Parsing it
// waits for the first use of pb, so an environment whose scripts never use pb does not pay for it.
const char kGameSchemaPendingKey = 0;

State* ToState(lua_State* L, int idx) { return static_cast<State*>(luaL_checkudata(L, idx, kStateMeta)); }

int StateGc(lua_State* L) {
  ToState(L, 1)->~State();
  return 0;
}

void NewState(lua_State* L) {
  void* mem = lua_newuserdata(L, sizeof(State));
  new (mem) State();
  if (luaL_newmetatable(L, kStateMeta)) {
    lua_pushcfunction(L, StateGc);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "pb.State");
    lua_setfield(L, -2, "__name");
  }
  lua_setmetatable(L, -2);
  lua_createtable(L, 64, 5);
  for (const char* key : {"defaults", "hooks", "enchooks"}) {
    lua_newtable(L);
    lua_setfield(L, -2, key);
  }
  lua_setuservalue(L, -2);
}

// Loads the game schema into the state S on top of the stack.
void LoadGameSchema(lua_State* L, State* S) {
  lua_getuservalue(L, -1);
  const TypeDb::LoadResult r = S->db.Load(proto::SchemaDescriptorSet());
  if (!r.ok) luaL_error(L, "the built-in game schema does not load (offset %d)", static_cast<int>(r.offset));
  InternAll(L, S, lua_gettop(L));
  lua_pop(L, 1);
}

int InternName(lua_State* L, State* S, int uv, const std::string& name) {
  const auto it = S->nameSlots.find(name);
  if (it != S->nameSlots.end()) return it->second;
  lua_pushlstring(L, name.data(), name.size());
  lua_rawseti(L, uv, ++S->nameCount);
  S->nameSlots.emplace(name, S->nameCount);
  return S->nameCount;
}

}  // namespace

State* PushState(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey) == LUA_TNIL) {
    lua_pop(L, 1);
    NewState(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey);
    auto* S = static_cast<State*>(lua_touserdata(L, -1));
    const bool schemaPending = lua_rawgetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey) != LUA_TNIL;
    lua_pop(L, 1);
    if (schemaPending) {
      lua_pushnil(L);
      lua_rawsetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey);
      LoadGameSchema(L, S);
    }
  }
  return static_cast<State*>(lua_touserdata(L, -1));
}

State* PushUservalue(lua_State* L) {
  State* S = PushState(L);
  lua_getuservalue(L, -1);
  lua_remove(L, -2);
  return S;
}

void ReplaceState(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  const int top = lua_gettop(L);
  // The state holding the game schema exists from OpenInto on, as far as scripts can tell: the
  // first swap returns it even when nothing has used pb yet.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey) != LUA_TNIL) PushState(L);
  lua_settop(L, top);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey) != LUA_TNIL && static_cast<State*>(lua_touserdata(L, -1))->inHook)
    luaL_error(L, "pb.state cannot change inside a hook");
  lua_pushvalue(L, idx);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey);
}

void GiveGameSchema(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey) != LUA_TNIL) {
    LoadGameSchema(L, static_cast<State*>(lua_touserdata(L, -1)));
  } else {
    lua_pushboolean(L, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey);
  }
  lua_pop(L, 1);
}

void InternAll(lua_State* L, State* S, int uv) {
  for (const auto& type : S->db.All()) {
    for (Field& f : type->fields)
      if (!f.nameSlot) f.nameSlot = InternName(L, S, uv, f.name);
    for (EnumValue& v : type->values) {
      if (v.nameSlot) continue;
      v.nameSlot = InternName(L, S, uv, v.name);
      lua_rawgeti(L, uv, v.nameSlot);
      v.nameKey = lua_tostring(L, -1);  // anchored in uv, so the address stays this string's
      lua_pop(L, 1);
    }
  }
}

void RunHook(lua_State* L, State* S, int fnIdx, int valueIdx) {
  lua_pushvalue(L, fnIdx);
  lua_pushvalue(L, valueIdx);
  ++S->inHook;
  const int status = lua_pcall(L, 1, 1, 0);
  --S->inHook;
  if (status != LUA_OK) lua_error(L);
  if (lua_isnil(L, -1)) lua_pop(L, 1);
  else lua_replace(L, valueIdx);
}

}  // namespace tavimoor::pb
