#pragma once
// Protobuf wire format -> Lua tables, guided by the descriptors of a pb state; and the default
// values a decoded record shows for fields that did not come.
#include <string_view>

#include <lua.hpp>

#include "script/pb/State.h"
#include "script/pb/TypeDb.h"

namespace tavimoor::pb {

// Decodes data as a `t` into the table at tidx (fresh: a new, empty one); leaves the result (maybe
// replaced by a hook) at tidx. uv is S's user value. Malformed data raises a Lua error naming the
// offset or the field.
void DecodeInto(lua_State* L, State* S, int uv, const Type* t, std::string_view data, int tidx, bool fresh);

// Pushes the cached defaults table of t (made on first use), its own __index.
void PushDefaultsTable(lua_State* L, State* S, int uv, const Type* t);
// Pushes f's declared (proto2) default as decoding shows it, or its zero value when it has none.
void PushFieldDefault(lua_State* L, State* S, int uv, const Field& f);

}  // namespace tavimoor::pb
