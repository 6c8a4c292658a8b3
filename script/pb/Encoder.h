#pragma once
// Lua table -> protobuf wire format, guided by the descriptors of a pb state.
#include <lua.hpp>

#include "script/pb/LuaPbInternal.h"
#include "script/pb/State.h"
#include "script/pb/TypeDb.h"

namespace tavimoor::pb {

// Encodes the value at idx as a `t` into b (appending). uv is S's user value; the stack above idx
// is used as scratch. A value of the wrong kind raises a Lua error naming the field.
void EncodeInto(lua_State* L, State* S, int uv, const Type* t, int idx, Buffer* b);

}  // namespace tavimoor::pb
