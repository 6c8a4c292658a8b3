#pragma once
// The pb state: the types and options scripts see (pb.state swaps them). Each environment has a
// current state, made on first use; the encoder, decoder and module functions all work on it.
#include <cstdint>
#include <string>
#include <unordered_map>

#include <lua.hpp>

#include "script/pb/LuaPbInternal.h"
#include "script/pb/TypeDb.h"

namespace tavimoor::pb {

inline constexpr const char* kStateMeta = "pb.State";

enum class Int64Mode : uint8_t { Number, String, HexString };
enum class DefaultsMode : uint8_t { Auto, None, Use, Metatable };

// One set of types and options. Lua-side data lives in the userdata's user value U:
// U[1..n] interned field and enumeration value names (a field's nameSlot indexes it, so the codec
// pushes names without hashing), U.defaults / U.hooks / U.enchooks keyed by light userdata of
// the Type, U.arraymt / U.mapmt.
struct State {
  TypeDb db;
  Int64Mode int64Mode = Int64Mode::Number;
  DefaultsMode defaultsMode = DefaultsMode::Auto;
  bool enumAsName = true;
  bool encodeDefaults = false;
  bool decodeDefaultArray = false;
  bool decodeDefaultMessage = false;
  bool hooks = false;
  bool encHooks = false;
  bool strictEncode = false;  // a table key that names no field is an error, not ignored
  int inHook = 0;  // > 0 while a hook runs: the types must not change under the codec
  int nameCount = 0;
  std::unordered_map<std::string, int> nameSlots;
  Buffer spare;  // encode scratch memory, reused between calls

  ~State() { spare.Release(); }
};

// Pushes the current state userdata (made on first use) and returns it.
State* PushState(lua_State* L);
// Pushes the current state's user value and returns the state; the state stays reachable from
// the registry for as long as it is current, and a hook cannot replace it (see inHook).
State* PushUservalue(lua_State* L);

// Makes the value at idx (a state or nil) the current state and pushes the one it replaces, or
// nil. Raises a Lua error while a hook runs.
void ReplaceState(lua_State* L, int idx);
// Gives the current state the game schema, or, when there is none yet, the first state made.
void GiveGameSchema(lua_State* L);

// Gives every field and enumeration value of S's types that has none yet its slot in the user
// value at uv.
void InternAll(lua_State* L, State* S, int uv);

// Runs hook fn (at fnIdx) on the value at valueIdx; a non-nil result replaces that value.
void RunHook(lua_State* L, State* S, int fnIdx, int valueIdx);

}  // namespace tavimoor::pb
