// The Lua functions of the pb module (luaopen_pb) and OpenInto: each checks its arguments and
// hands the work to the current state, the encoder or the decoder. Errors raised here use
// lua_error, which longjmps: no C++ object with a destructor may be alive in a frame that can raise.
#include <cstring>
#include <string_view>
#include <utility>

#include "script/pb/Decoder.h"
#include "script/pb/Encoder.h"
#include "script/pb/LuaPbInternal.h"
#include "script/pb/State.h"
#include "script/pb/TypeDb.h"
#include "script/pb/pb.h"

namespace tavimoor::pb {
namespace {

// Raises when the name is unknown. luaL_error does not return, so callers may use the result
// without a null test.
const Type* CheckType(lua_State* L, State* S, int idx) {
  std::size_t n;
  const char* name = luaL_checklstring(L, idx, &n);
  const Type* t = S->db.Find(std::string_view(name, n));
  if (!t) luaL_error(L, "type '%s' does not exist", name);
  return t;
}

// Unlike CheckType, an unknown name gives null, which lets the query functions answer with no
// results instead of an error.
Type* FindType(lua_State* L, State* S, int idx) {
  std::size_t n;
  const char* name = luaL_checklstring(L, idx, &n);
  return S->db.Find(std::string_view(name, n));
}

// Takes a string, a pb.Buffer or a pb.Slice and returns two values: whether the load worked and
// the offset reported by the database. An argument of another kind gives false and 0 rather than
// an error.
int Lload(lua_State* L) {
  std::size_t n = 0;
  const char* data = lua_tolstring(L, 1, &n);
  if (!data) {
    if (Buffer* b = TestBuffer(L, 1)) data = reinterpret_cast<const char*>(b->data), n = b->size;
    else if (TestSlice(L, 1)) {
      const std::string_view v = CheckData(L, 1);
      data = v.data(), n = v.size();
    }
  }
  State* S = PushUservalue(L);
  // A load requested from inside a hook is refused in the same way as missing data, before the
  // database is touched.
  if (!data || S->inHook) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    return 2;
  }
  const TypeDb::LoadResult r = S->db.Load(std::string_view(data, n));
  // Runs only after a successful load and gets the index of the user value, the table from which
  // Lpack and Lunpack later fetch field names by nameSlot.
  if (r.ok) InternAll(L, S, lua_gettop(L));
  lua_pushboolean(L, r.ok);
  lua_pushinteger(L, static_cast<lua_Integer>(r.offset));
  return 2;
}

int Lloadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  // On failure the three values already pushed (nil, message, error number) become the results. On
  // success the contents take the place of the path, so Lload finds them as its only argument.
  if (PushFileContents(L, path) != 1) return 3;
  lua_replace(L, 1);
  lua_settop(L, 1);
  return Lload(L);
}

int Lencode(lua_State* L) {
  // Pads missing arguments with nil, which fixes the user value at index 4 and keeps index 3 valid
  // for the optional output buffer.
  lua_settop(L, 3);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  Buffer* out = TestBuffer(L, 3);
  Buffer* b = out;
  if (!b) {
    b = NewBuffer(L);
    // The new userdata takes over the spare's memory and leaves the spare empty. If encoding
    // raises, the collector frees that memory through __gc. An encode started meanwhile from a
    // hook finds no spare and grows its own block.
    std::swap(*b, S->spare);  // the scratch stays owned by the userdata until this call succeeds
  }
  const int top = lua_gettop(L);
  lua_pushvalue(L, 2);
  // The value sits just above top and everything higher is scratch, so cutting back to top
  // afterwards removes both.
  EncodeInto(L, S, uv, t, top + 1, b);
  lua_settop(L, top);
  // With a caller's buffer the bytes were appended to what it already held, and the buffer itself
  // is returned instead of a string.
  if (out) {
    lua_pushvalue(L, 3);
    return 1;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(b->data), b->size);
  b->size = 0;
  // The memory goes back only if the spare is still vacant. A nested encode may have refilled it,
  // and then this block stays with its userdata until collection.
  if (!S->spare.data) std::swap(*b, S->spare);
  return 1;
}

int Ldecode(lua_State* L) {
  lua_settop(L, 3);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  // Missing data is decoded as an empty message. Otherwise the view borrows the bytes of argument
  // 2, which stays on the stack during the call.
  const std::string_view data = lua_isnoneornil(L, 2) ? std::string_view() : CheckData(L, 2);
  // Tells the decoder whether the target table was just created or came from the caller and may
  // already hold fields.
  bool fresh = true;
  if (lua_istable(L, 3)) {
    lua_pushvalue(L, 3);
    fresh = false;
  } else {
    if (!lua_isnoneornil(L, 3)) luaL_argerror(L, 3, "table expected");
    lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  }
  const int tidx = lua_gettop(L);
  DecodeInto(L, S, uv, t, data, tidx, fresh);
  lua_settop(L, tidx);
  return 1;
}

int Lpack(lua_State* L) {
  State* S = PushUservalue(L);
  // The arguments are not padded here, so the user value lies directly after the last one, and its
  // index also tells how many values were passed.
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  Buffer* out = TestBuffer(L, 2);
  const int first = out ? 3 : 2;
  // For pack(type, 1, 2) the user value is at 4 and first is 2, giving 2 values. With a buffer as
  // second argument it is at 5 and first is 3, again giving 2.
  const int nargs = uv - first;  // values sit between first and the state's user value
  lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  const int tidx = lua_gettop(L);
  // Values are matched to t->fields by position, the order in which Lunpack returns them. Surplus
  // values are ignored.
  for (int i = 0; i < nargs && i < static_cast<int>(t->fields.size()); ++i) {
    // A nil argument leaves its field out of the table but still uses up its position.
    if (lua_isnil(L, first + i)) continue;
    lua_rawgeti(L, uv, t->fields[static_cast<std::size_t>(i)].nameSlot);
    lua_pushvalue(L, first + i);
    lua_rawset(L, tidx);
  }
  Buffer* b = out ? out : NewBuffer(L);
  const int top = lua_gettop(L);
  EncodeInto(L, S, uv, t, tidx, b);
  lua_settop(L, top);
  if (out) {
    lua_pushvalue(L, 2);
    return 1;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(b->data), b->size);
  return 1;
}

int Lunpack(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  const std::string_view data = CheckData(L, 2);
  // Decodes into a temporary table first, then spreads it over the stack as one result per field,
  // with nil for a field the table lacks.
  lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  const int tidx = lua_gettop(L);
  DecodeInto(L, S, uv, t, data, tidx, true);
  lua_settop(L, tidx);
  if (!lua_istable(L, tidx)) return 1;  // a hook replaced the record
  const int n = static_cast<int>(t->fields.size());
  // A message can have more fields than the stack slots Lua guarantees to a C function, so room is
  // requested before the loop.
  luaL_checkstack(L, n, "pb.unpack");
  for (const Field& f : t->fields) {
    lua_rawgeti(L, uv, f.nameSlot);
    // Replaces the name just pushed with its value, so each round adds exactly one result. The raw
    // access ignores an __index metamethod and sees only what is stored in the table.
    lua_rawget(L, tidx);
  }
  return n;
}

int Lclear(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  // A hook can run while its caller still holds Type pointers, and clearing could leave those
  // dangling.
  if (S->inHook) return luaL_error(L, "pb.clear cannot run inside a hook");
  if (lua_isnoneornil(L, 1)) {
    // The three tables are keyed by Type address, so they are emptied together with the database.
    // Otherwise a type loaded later at a reused address could pick up a stale entry. The
    // metatables under arraymt and mapmt are kept.
    S->db = TypeDb();
    for (const char* key : {"defaults", "hooks", "enchooks"}) {
      lua_newtable(L);
      lua_setfield(L, uv, key);
    }
    return 0;
  }
  Type* t = FindType(L, S, 1);
  if (!t) return 0;
  if (lua_isnoneornil(L, 2)) {
    S->db.ClearType(t);
    for (const char* key : {"hooks", "enchooks"}) {
      lua_getfield(L, uv, key);
      lua_pushnil(L);
      lua_rawsetp(L, -2, t);
      lua_pop(L, 1);
    }
  } else {
    std::size_t n;
    const char* name = luaL_checklstring(L, 2, &n);
    S->db.ClearField(t, std::string_view(name, n));
  }
  // The defaults entry goes whether the type or just one field was cleared, including one set
  // through pb.defaults. Hooks survive the clearing of a single field.
  lua_getfield(L, uv, "defaults");
  lua_pushnil(L);
  lua_rawsetp(L, -2, t);
  return 0;
}

const char* KindName(const Type* t) { return t->kind == Type::kEnum ? "enum" : t->isMapEntry ? "map" : "message"; }

int PushTypeInfo(lua_State* L, const Type* t) {
  lua_pushstring(L, t->fullName.c_str());
  lua_pushstring(L, t->baseName.c_str());
  lua_pushstring(L, KindName(t));
  return 3;
}

int Ltype(lua_State* L) {
  lua_settop(L, 1);
  State* S = PushUservalue(L);
  const Type* t = FindType(L, S, 1);
  return t ? PushTypeInfo(L, t) : 0;
}

// Iterator step. The position is an index held in upvalue 1, not a C++ iterator, so it remains
// usable if the list grows between steps. Each step asks for the current state again.
int TypesNext(lua_State* L) {
  State* S = PushUservalue(L);
  const auto& all = S->db.All();
  for (auto i = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(1))); i < all.size(); ++i) {
    // Entries that are not marked as defined are passed over and never reach the caller.
    if (!all[i]->defined) continue;
    lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
    lua_replace(L, lua_upvalueindex(1));
    return PushTypeInfo(L, all[i].get());
  }
  // Parks the position at the end, so another call also returns nothing and stops the loop.
  lua_pushinteger(L, static_cast<lua_Integer>(all.size()));
  lua_replace(L, lua_upvalueindex(1));
  return 0;
}

int Ltypes(lua_State* L) {
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, TypesNext, 1);
  return 1;
}

int PushFieldInfo(lua_State* L, State* S, int uv, const Field& f) {
  lua_pushstring(L, f.name.c_str());
  lua_pushinteger(L, f.number);
  // Fields that refer to another type report that type's full name, the others the name of their
  // built-in type.
  lua_pushstring(L, f.ref ? f.ref->fullName.c_str() : FieldTypeName(f.type));
  if (f.hasDefault) PushFieldDefault(L, S, uv, f);
  else lua_pushnil(L);
  // packed is reported only for repeated fields. For other labels the flag is not looked at.
  lua_pushstring(L, f.label == kLabelRepeated ? (f.packed ? "packed" : "repeated")
                    : f.label == kLabelRequired ? "required" : "optional");
  return 5;
}

int Lfield(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = FindType(L, S, 1);
  if (!t || t->kind != Type::kMessage) return 0;
  // The choice depends on the actual Lua type, so 1 looks up field number 1 while "1" looks up a
  // field of that name. A number with a fraction raises an error.
  const Field* f = lua_type(L, 2) == LUA_TNUMBER ? t->FindField(static_cast<uint32_t>(luaL_checkinteger(L, 2)))
                                                 : t->FindField(std::string_view(luaL_checkstring(L, 2)));
  return f ? PushFieldInfo(L, S, uv, *f) : 0;
}

int FieldsNext(lua_State* L) {
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  // The closure keeps the type's name, not its pointer, and looks it up at each step. If the type
  // is cleared during the loop, the iteration ends instead of following a dead pointer.
  const Type* t = S->db.Find(lua_tostring(L, lua_upvalueindex(1)));
  const auto i = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(2)));
  if (!t || i >= t->fields.size()) return 0;
  lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
  lua_replace(L, lua_upvalueindex(2));
  return PushFieldInfo(L, S, uv, t->fields[i]);
}

int Lfields(lua_State* L) {
  lua_settop(L, 1);
  State* S = PushUservalue(L);
  const Type* t = FindType(L, S, 1);
  if (!t) return 0;
  lua_pushstring(L, t->fullName.c_str());
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, FieldsNext, 2);
  return 1;
}

// Translates both ways: a number gives the name, a string gives the number. An unknown type, a
// type that is not an enum or an unknown value gives no result.
int Lenum(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const Type* t = FindType(L, S, 1);
  if (!t || t->kind != Type::kEnum) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    int isnum;
    const lua_Integer n = lua_tointegerx(L, 2, &isnum);
    const EnumValue* v = isnum ? t->FindValue(static_cast<int32_t>(n)) : nullptr;
    // The cast keeps only the low 32 bits, so 4294967297 would find value 1. Comparing with the
    // uncut number rejects that match.
    if (!v || v->number != n) return 0;
    lua_pushstring(L, v->name.c_str());
    return 1;
  }
  const EnumValue* v = t->FindValue(std::string_view(luaL_checkstring(L, 2)));
  if (!v) return 0;
  lua_pushinteger(L, v->number);
  return 1;
}

int Ldefaults(lua_State* L) {
  // Counted before anything is pushed, so that an explicit nil, which removes the setting, differs
  // from a missing argument, which only reads it.
  const int nargs = lua_gettop(L);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const char* name = luaL_checkstring(L, 1);
  const bool array = std::strcmp(name, "*array") == 0;
  if (array || std::strcmp(name, "*map") == 0) {
    const char* key = array ? "arraymt" : "mapmt";
    // The old value is fetched before the new one is stored. lua_setfield pops just the copy,
    // leaving the old value on top as the result.
    lua_getfield(L, uv, key);
    if (nargs >= 2) {
      if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
      lua_pushvalue(L, 2);
      lua_setfield(L, uv, key);
    }
    return 1;
  }
  const Type* t = CheckType(L, S, 1);
  if (nargs >= 2) {
    if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
    lua_getfield(L, uv, "defaults");
    // The previous table, or nil, stays on top as the result. With the new value pushed over it,
    // the defaults table is at -3.
    lua_rawgetp(L, -1, t);
    lua_pushvalue(L, 2);
    lua_rawsetp(L, -3, t);
    return 1;
  }
  PushDefaultsTable(L, S, uv, t);
  return 1;
}

// Hooks are stored under the address of their Type, and Lclear removes them when that type goes.
// The previous hook is returned; a second argument installs a new one, or removes it if nil.
int SetHook(lua_State* L, const char* key) {
  const int nargs = lua_gettop(L);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  lua_getfield(L, uv, key);
  lua_rawgetp(L, -1, t);
  if (nargs >= 2) {
    if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_rawsetp(L, -3, t);
  }
  return 1;
}
int Lhook(lua_State* L) { return SetHook(L, "hooks"); }
int LencodeHook(lua_State* L) { return SetHook(L, "enchooks"); }

int Loption(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  State* S = PushUservalue(L);
  struct Option {
    const char* name;
    void (*apply)(State*);
  };
  // Related names write the same field, so the last call wins: the four default-value modes
  // replace each other, as do the three int64 forms. The two encode_order names are accepted but
  // change nothing.
  static const Option kOptions[] = {
      {"enum_as_name", [](State* s) { s->enumAsName = true; }},
      {"enum_as_value", [](State* s) { s->enumAsName = false; }},
      {"int64_as_number", [](State* s) { s->int64Mode = Int64Mode::Number; }},
      {"int64_as_string", [](State* s) { s->int64Mode = Int64Mode::String; }},
      {"int64_as_hexstring", [](State* s) { s->int64Mode = Int64Mode::HexString; }},
      {"auto_default_values", [](State* s) { s->defaultsMode = DefaultsMode::Auto; }},
      {"no_default_values", [](State* s) { s->defaultsMode = DefaultsMode::None; }},
      {"use_default_values", [](State* s) { s->defaultsMode = DefaultsMode::Use; }},
      {"use_default_metatable", [](State* s) { s->defaultsMode = DefaultsMode::Metatable; }},
      {"no_encode_default_values", [](State* s) { s->encodeDefaults = false; }},
      {"encode_default_values", [](State* s) { s->encodeDefaults = true; }},
      {"no_decode_default_array", [](State* s) { s->decodeDefaultArray = false; }},
      {"decode_default_array", [](State* s) { s->decodeDefaultArray = true; }},
      {"no_decode_default_message", [](State* s) { s->decodeDefaultMessage = false; }},
      {"decode_default_message", [](State* s) { s->decodeDefaultMessage = true; }},
      {"no_encode_order", [](State*) {}},
      {"encode_order", [](State*) {}},
      {"disable_hooks", [](State* s) { s->hooks = false; }},
      {"enable_hooks", [](State* s) { s->hooks = true; }},
      {"disable_enchooks", [](State* s) { s->encHooks = false; }},
      {"enable_enchooks", [](State* s) { s->encHooks = true; }},
      {"no_strict_encode", [](State* s) { s->strictEncode = false; }},
      {"strict_encode", [](State* s) { s->strictEncode = true; }},
  };
  for (const Option& o : kOptions) {
    if (std::strcmp(o.name, name) == 0) {
      o.apply(S);
      return 0;
    }
  }
  return luaL_error(L, "invalid option '%s'", name);
}

int Lstate(lua_State* L) {
  const int nargs = lua_gettop(L);
  // Without arguments the current state is returned and stays in place. An explicit nil goes on to
  // ReplaceState, as a state object does.
  if (nargs == 0) {
    PushState(L);
    return 1;
  }
  if (!lua_isnil(L, 1)) luaL_checkudata(L, 1, kStateMeta);
  lua_settop(L, 1);
  ReplaceState(L, 1);
  return 1;  // the previous state, or nil
}

int Ltohex(lua_State* L) {
  PushHex(L, RangeArgs(L, CheckData(L, 1), 2));
  return 1;
}

int Lfromhex(lua_State* L) {
  // The range selects characters of the hex text, not decoded bytes. It is read before
  // luaL_buffinit, because the buffer may use stack slots where missing range arguments would be
  // looked up.
  const std::string_view hex = RangeArgs(L, CheckData(L, 1), 2);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int high = -1;
  for (const char c : hex) {
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // Characters that are not hex digits are skipped, even between the two digits of a byte. "4 f"
    // therefore gives 4 * 16 + 15 = 79, and a last digit without a partner adds nothing.
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      luaL_addchar(&b, static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  luaL_pushresult(&b);
  return 1;
}

int Lresult(lua_State* L) {
  const std::string_view v = RangeArgs(L, CheckData(L, 1), 2);
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}

}  // namespace

void OpenInto(lua_State* L) {
  GiveGameSchema(L);
  // The openers are only registered in package.preload; each one runs when a script first requires
  // its module.
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  const luaL_Reg preload[] = {{"pb", luaopen_pb},           {"pb.slice", luaopen_pb_slice}, {"pb.buffer", luaopen_pb_buffer},
                              {"pb.conv", luaopen_pb_conv}, {"pb.io", luaopen_pb_io},       {nullptr, nullptr}};
  luaL_setfuncs(L, preload, 0);
  lua_pop(L, 1);
}

}  // namespace tavimoor::pb

extern "C" int luaopen_pb(lua_State* L) {
  using namespace tavimoor::pb;
  const luaL_Reg functions[] = {
      {"load", Lload},       {"loadfile", Lloadfile}, {"encode", Lencode},     {"decode", Ldecode},
      {"pack", Lpack},       {"unpack", Lunpack},     {"clear", Lclear},       {"type", Ltype},
      {"types", Ltypes},     {"field", Lfield},       {"fields", Lfields},     {"enum", Lenum},
      {"defaults", Ldefaults}, {"hook", Lhook},       {"encode_hook", LencodeHook}, {"option", Loption},
      {"state", Lstate},     {"tohex", Ltohex},       {"fromhex", Lfromhex},   {"result", Lresult},
      {nullptr, nullptr},
  };
  luaL_newlib(L, functions);
  const struct {
    const char* name;
    lua_CFunction open;
    const char* module;
  } subs[] = {{"slice", luaopen_pb_slice, "pb.slice"},
              {"buffer", luaopen_pb_buffer, "pb.buffer"},
              {"conv", luaopen_pb_conv, "pb.conv"},
              {"io", luaopen_pb_io, "pb.io"}};
  for (const auto& sub : subs) {
    // Also records each submodule in package.loaded, so require("pb.slice") and pb.slice give the
    // same table. The 0 keeps it from becoming a global.
    luaL_requiref(L, sub.module, sub.open, 0);
    lua_setfield(L, -2, sub.name);
  }
  return 1;
}
