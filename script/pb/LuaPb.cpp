// The pb module's core: type registry per environment, table <-> wire codec, queries and options.
// Errors raised here use lua_error, which longjmps: no C++ object with a destructor may be alive
// in a frame that can raise (the codec keeps only pointers and Lua-owned buffers).
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "proto/SchemaDescriptor.h"
#include "script/pb/LuaPbInternal.h"
#include "script/pb/TypeDb.h"
#include "script/pb/Wire.h"
#include "script/pb/pb.h"

namespace tavimoor::pb {
namespace {

constexpr const char* kStateMeta = "pb.State";
const char kCurrentStateKey = 0;  // its address keys the current state in the registry
// Set by OpenInto: the first state made in this environment is given the game schema. Parsing it
// waits for the first use of pb, so an environment whose scripts never use pb does not pay for it.
const char kGameSchemaPendingKey = 0;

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

void InternAll(lua_State* L, State* S, int uv);

// Loads the game schema into the state S on top of the stack.
void LoadGameSchema(lua_State* L, State* S) {
  lua_getuservalue(L, -1);
  const TypeDb::LoadResult r = S->db.Load(proto::SchemaDescriptorSet());
  if (!r.ok) luaL_error(L, "the built-in game schema does not load (offset %d)", static_cast<int>(r.offset));
  InternAll(L, S, lua_gettop(L));
  lua_pop(L, 1);
}

// Pushes the current state userdata (made on first use) and returns it.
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

// Pushes the current state's user value and returns the state; the state stays reachable from
// the registry for as long as it is current, and a hook cannot replace it (see inHook).
State* PushUservalue(lua_State* L) {
  State* S = PushState(L);
  lua_getuservalue(L, -1);
  lua_remove(L, -2);
  return S;
}

int InternName(lua_State* L, State* S, int uv, const std::string& name) {
  const auto it = S->nameSlots.find(name);
  if (it != S->nameSlots.end()) return it->second;
  lua_pushlstring(L, name.data(), name.size());
  lua_rawseti(L, uv, ++S->nameCount);
  S->nameSlots.emplace(name, S->nameCount);
  return S->nameCount;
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

const Type* CheckType(lua_State* L, State* S, int idx) {
  std::size_t n;
  const char* name = luaL_checklstring(L, idx, &n);
  const Type* t = S->db.Find(std::string_view(name, n));
  if (!t) luaL_error(L, "type '%s' does not exist", name);
  return t;
}

Type* FindType(lua_State* L, State* S, int idx) {
  std::size_t n;
  const char* name = luaL_checklstring(L, idx, &n);
  return S->db.Find(std::string_view(name, n));
}

// Runs hook fn (at fnIdx) on the value at valueIdx; a non-nil result replaces that value.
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

// ======================================================================= encoding

// How the record at one depth was reached from the one above, for naming a key's path in errors.
// Kept only under strict_encode.
struct Step {
  const Field* field;  // null for the value record of a map entry (named by the entry's step)
  int keyIdx;          // stack index of the map key, or 0
  lua_Integer index;   // 1-based position in a repeated field, or 0
};

struct Enc {
  lua_State* L;
  State* S;
  Buffer* b;
  int uv;     // names
  int hooks;  // U.enchooks, or 0 when encode hooks are off
  int depth;  // of the record being written: 0 at the top; map entries count as a level
  bool strict;
  Step steps[kMaxDepth + 2];
};

inline void PutVarint(Enc& e, uint64_t v) {
  uint8_t* p = e.b->Reserve(e.L, 10);
  e.b->size = static_cast<std::size_t>(WriteVarint(p, v) - e.b->data);
}
inline void PutTag(Enc& e, uint32_t number, uint32_t wire) { PutVarint(e, (static_cast<uint64_t>(number) << 3) | wire); }
inline void PutFixed32(Enc& e, uint32_t v) {
  std::memcpy(e.b->Reserve(e.L, 4), &v, 4);
  e.b->size += 4;
}
inline void PutFixed64(Enc& e, uint64_t v) {
  std::memcpy(e.b->Reserve(e.L, 8), &v, 8);
  e.b->size += 8;
}
// Reserves one length byte; EndLength fixes it up (moving the body when it needs more).
inline std::size_t BeginLength(Enc& e) {
  e.b->Reserve(e.L, 1);
  return e.b->size++;
}
inline void EndLength(Enc& e, std::size_t at) {
  const std::size_t len = e.b->size - at - 1;
  if (len < 0x80) {
    e.b->data[at] = static_cast<uint8_t>(len);
    return;
  }
  const int n = VarintSize(len);
  e.b->Reserve(e.L, static_cast<std::size_t>(n - 1));
  std::memmove(e.b->data + at + n, e.b->data + at + 1, len);
  WriteVarint(e.b->data + at, len);
  e.b->size += static_cast<std::size_t>(n - 1);
}

// Nesting is capped at kMaxDepth levels below the top record, as libprotobuf's default recursion
// limit caps parsing; decode and encode count alike, so whatever decodes encodes again.
[[noreturn]] void TooDeep(Enc& e, const Type* t) {
  luaL_error(e.L, "message nesting deeper than %d levels in '%s'", kMaxDepth, t->fullName.c_str() + 1);
  std::abort();
}

[[noreturn]] void FieldError(Enc& e, const Field& f, int idx, const char* expected) {
  luaL_error(e.L, "bad value for field '%s' (%s expected, got %s)", f.name.c_str(), expected, luaL_typename(e.L, idx));
  std::abort();  // not reached
}

// "#123", "#-5", "#0x7FFF..." as written by int64_as_string / int64_as_hexstring.
bool ParseHashInteger(const char* s, std::size_t n, uint64_t* out) {
  if (n < 2 || s[0] != '#') return false;
  std::size_t i = 1;
  const bool negative = s[i] == '-';
  if (negative) ++i;
  uint64_t v = 0;
  if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    if (i == n || n - i > 16) return false;
    for (; i < n; ++i) {
      const char c = s[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
    }
  } else {
    if (i == n) return false;
    for (; i < n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      const uint64_t d = static_cast<uint64_t>(s[i] - '0');
      if (v > (UINT64_MAX - d) / 10) return false;
      v = v * 10 + d;
    }
  }
  *out = negative ? ~v + 1 : v;
  return true;
}

uint64_t ToInteger(Enc& e, const Field& f, int idx) {
  int isnum;
  const lua_Integer v = lua_tointegerx(e.L, idx, &isnum);
  if (isnum) return static_cast<uint64_t>(v);
  if (lua_type(e.L, idx) == LUA_TSTRING) {
    std::size_t n;
    const char* s = lua_tolstring(e.L, idx, &n);
    uint64_t out;
    if (ParseHashInteger(s, n, &out)) return out;
  }
  if (lua_type(e.L, idx) == LUA_TNUMBER)
    luaL_error(e.L, "bad value for field '%s' (number has no integer representation)", f.name.c_str());
  FieldError(e, f, idx, "integer");
}

double ToNumber(Enc& e, const Field& f, int idx) {
  int isnum;
  const lua_Number v = lua_tonumberx(e.L, idx, &isnum);
  if (!isnum) FieldError(e, f, idx, "number");
  return v;
}

int32_t ToEnum(Enc& e, const Field& f, int idx) {
  if (lua_type(e.L, idx) == LUA_TSTRING) {
    std::size_t n;
    const char* s = lua_tolstring(e.L, idx, &n);
    if (f.ref) {
      // Short strings are interned: the names the decoder produced are the very strings we anchor.
      if (f.ref->values.size() <= 32)
        for (const EnumValue& v : f.ref->values)
          if (v.nameKey == s) return v.number;
      if (const EnumValue* v = f.ref->FindValue(std::string_view(s, n))) return v->number;
    }
    if (lua_stringtonumber(e.L, s) == n + 1) {
      const bool integral = lua_isinteger(e.L, -1);
      const lua_Integer v = lua_tointeger(e.L, -1);
      lua_pop(e.L, 1);
      if (integral) return static_cast<int32_t>(v);
    }
    luaL_error(e.L, "unknown enum value '%s' for field '%s'", s, f.name.c_str());
  }
  return static_cast<int32_t>(ToInteger(e, f, idx));
}

// Writes one scalar value (not a message) without its tag. Returns false, writing nothing, when
// skipZero is set and the value is its type's zero (a float -0.0 counts as zero, NaN does not).
bool PutScalar(Enc& e, const Field& f, int idx, bool skipZero) {
  switch (f.type) {
    case kTypeInt32: case kTypeInt64: case kTypeUInt64: case kTypeUInt32: case kTypeEnum:
    case kTypeSInt32: case kTypeSInt64: {
      uint64_t v = f.type == kTypeEnum ? static_cast<uint64_t>(static_cast<int64_t>(ToEnum(e, f, idx))) : ToInteger(e, f, idx);
      if (f.type == kTypeInt32) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
      else if (f.type == kTypeUInt32) v = static_cast<uint32_t>(v);
      else if (f.type == kTypeSInt32) v = ZigZag32(static_cast<int32_t>(v));
      else if (f.type == kTypeSInt64) v = ZigZag64(static_cast<int64_t>(v));
      if (skipZero && v == 0) return false;
      PutVarint(e, v);
      return true;
    }
    case kTypeBool: {
      const bool v = lua_toboolean(e.L, idx);
      if (skipZero && !v) return false;
      uint8_t* p = e.b->Reserve(e.L, 1);
      *p = v ? 1 : 0;
      ++e.b->size;
      return true;
    }
    case kTypeFloat: {
      const double d = ToNumber(e, f, idx);
      // Beyond float range the value rounds to infinity, as a float store would; spelled out
      // because the conversion itself is undefined there.
      const float v = d > FLT_MAX ? HUGE_VALF : d < -FLT_MAX ? -HUGE_VALF : static_cast<float>(d);
      if (skipZero && v == 0.0f) return false;
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      PutFixed32(e, bits);
      return true;
    }
    case kTypeDouble: {
      const double v = ToNumber(e, f, idx);
      if (skipZero && v == 0.0) return false;
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      PutFixed64(e, bits);
      return true;
    }
    case kTypeFixed32: case kTypeSFixed32: {
      const uint32_t v = static_cast<uint32_t>(ToInteger(e, f, idx));
      if (skipZero && v == 0) return false;
      PutFixed32(e, v);
      return true;
    }
    case kTypeFixed64: case kTypeSFixed64: {
      const uint64_t v = ToInteger(e, f, idx);
      if (skipZero && v == 0) return false;
      PutFixed64(e, v);
      return true;
    }
    case kTypeString: case kTypeBytes: {
      const int lt = lua_type(e.L, idx);
      if (lt != LUA_TSTRING && lt != LUA_TNUMBER) FieldError(e, f, idx, "string");
      std::size_t n;
      const char* s = lua_tolstring(e.L, idx, &n);
      if (skipZero && n == 0) return false;
      PutVarint(e, n);
      e.b->Append(e.L, s, n);
      return true;
    }
    default: break;
  }
  return false;
}

// A scalar field occurrence: tag and value, or nothing at all when the value is skipped.
void PutScalarField(Enc& e, const Field& f, int idx, bool skipZero) {
  const std::size_t mark = e.b->size;
  PutTag(e, f.number, WireTypeOf(f.type));
  if (!PutScalar(e, f, idx, skipZero)) e.b->size = mark;
}

void PutMessage(Enc& e, const Type* t, int idx);

// The body of a message value at idx (the encode hook applied first).
void PutMessageValue(Enc& e, const Field& f, const Type* t, int idx) {
  if (e.hooks && lua_rawgetp(e.L, e.hooks, t) != LUA_TNIL) {
    RunHook(e.L, e.S, lua_gettop(e.L), idx);
    lua_pop(e.L, 1);
  } else if (e.hooks) {
    lua_pop(e.L, 1);
  }
  if (!lua_istable(e.L, idx)) FieldError(e, f, idx, "table");
  if (!t->defined) luaL_error(e.L, "type '%s' does not exist", t->fullName.c_str() + 1);
  ++e.depth;
  PutMessage(e, t, idx);
  --e.depth;
}

void PutMessageField(Enc& e, const Field& f, int idx) {
  if (f.type == kTypeGroup) {
    PutTag(e, f.number, kStartGroup);
    PutMessageValue(e, f, f.ref, idx);
    PutTag(e, f.number, kEndGroup);
    return;
  }
  PutTag(e, f.number, kLengthDelimited);
  const std::size_t at = BeginLength(e);
  PutMessageValue(e, f, f.ref, idx);
  EndLength(e, at);
}

void PutMap(Enc& e, const Field& f, int idx) {
  lua_State* L = e.L;
  const Type* entry = f.ref;
  const Field* kf = entry->FindField(1);
  const Field* vf = entry->FindField(2);
  if (!kf || !vf) luaL_error(L, "map entry type '%s' lacks its key or value", entry->fullName.c_str() + 1);
  // An entry is a record of its own, one level below the map's owner, as the decoder counts it.
  ++e.depth;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    if (e.depth > kMaxDepth) TooDeep(e, entry);
    const int v = lua_gettop(L);
    lua_pushvalue(L, v - 1);  // converting the key itself would break lua_next
    PutTag(e, f.number, kLengthDelimited);
    const std::size_t at = BeginLength(e);
    // Every entry carries its key and its value, zero or not, as libprotobuf writes them too.
    PutScalarField(e, *kf, v + 1, false);
    if (vf->IsMessage()) {
      if (e.strict) {
        e.steps[e.depth] = {&f, v - 1, 0};
        e.steps[e.depth + 1] = {nullptr, 0, 0};
      }
      PutMessageField(e, *vf, v);  // an empty record: "12 00"
    } else {
      PutScalarField(e, *vf, v, false);
    }
    EndLength(e, at);
    lua_settop(L, v - 1);
  }
  --e.depth;
}

void PutRepeated(Enc& e, const Field& f, int idx) {
  lua_State* L = e.L;
  if (f.packed) {
    const std::size_t mark = e.b->size;
    PutTag(e, f.number, kLengthDelimited);
    const std::size_t at = BeginLength(e);
    for (lua_Integer i = 1;; ++i) {
      if (lua_rawgeti(L, idx, i) == LUA_TNIL) break;
      PutScalar(e, f, lua_gettop(L), false);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (e.b->size == at + 1) e.b->size = mark;  // nothing is written for an empty list
    else EndLength(e, at);
    return;
  }
  for (lua_Integer i = 1;; ++i) {
    if (lua_rawgeti(L, idx, i) == LUA_TNIL) break;
    const int v = lua_gettop(L);
    if (f.IsMessage()) {
      if (e.strict) e.steps[e.depth + 1] = {&f, 0, i};
      PutMessageField(e, f, v);
    } else {
      PutTag(e, f.number, WireTypeOf(f.type));
      PutScalar(e, f, v, false);
    }
    lua_settop(L, v - 1);
  }
  lua_pop(L, 1);
}

// Pushes the path of the record at e.depth ("ItemArr[2].Food", "CatMap[5]"; "" at the top).
void PushPath(Enc& e) {
  lua_State* L = e.L;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  bool first = true;
  for (int i = 1; i <= e.depth; ++i) {
    const Step& s = e.steps[i];
    if (!s.field) continue;
    if (!first) luaL_addchar(&b, '.');
    first = false;
    luaL_addstring(&b, s.field->name.c_str());
    if (s.keyIdx) {
      luaL_addchar(&b, '[');
      luaL_tolstring(L, s.keyIdx, nullptr);
      luaL_addvalue(&b);
      luaL_addchar(&b, ']');
    } else if (s.index) {
      lua_pushfstring(L, "[%I]", static_cast<LUAI_UACINT>(s.index));
      luaL_addvalue(&b);
    }
  }
  luaL_pushresult(&b);
}

// strict_encode: every key of the table at idx must name a field of t.
void CheckKeys(Enc& e, const Type* t, int idx) {
  lua_State* L = e.L;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::size_t n;
      const char* name = lua_tolstring(L, -1, &n);
      if (t->FindField(std::string_view(name, n))) continue;
    }
    const int key = lua_gettop(L);
    PushPath(e);
    const bool top = lua_rawlen(L, -1) == 0;
    const bool named = lua_type(L, key) == LUA_TSTRING;
    const char* keyText = luaL_tolstring(L, key, nullptr);
    luaL_error(L, "key '%s' names no field of '%s' (at %s%s%s%s%s)", keyText, t->fullName.c_str() + 1, lua_tostring(L, -2),
               top || !named ? "" : ".", named ? "" : "[", keyText, named ? "" : "]");
  }
}

[[noreturn]] void OneofConflict(Enc& e, const Type* t, const Oneof& o, const Field& a, const Field& b) {
  luaL_error(e.L, "'%s': oneof '%s' has two members set: '%s' and '%s'", t->fullName.c_str() + 1, o.name.c_str(),
             a.name.c_str(), b.name.c_str());
  std::abort();
}

// A member of a oneof is set in the table at idx: no member after it may be (those before it
// were checked on their own turn, fields being visited in number order).
void CheckOneof(Enc& e, const Type* t, const Field& f, int idx) {
  const Oneof& o = t->oneofs[static_cast<std::size_t>(f.oneof)];
  const auto self = static_cast<uint16_t>(&f - t->fields.data());
  for (const uint16_t m : o.members) {
    if (m <= self) continue;
    const Field& other = t->fields[m];
    lua_rawgeti(e.L, e.uv, other.nameSlot);
    const bool set = lua_rawget(e.L, idx) != LUA_TNIL;
    lua_pop(e.L, 1);
    if (set) OneofConflict(e, t, o, f, other);
  }
}

void PutMessage(Enc& e, const Type* t, int idx) {
  lua_State* L = e.L;
  if (e.depth > kMaxDepth) TooDeep(e, t);
  luaL_checkstack(L, 8, "pb.encode");
  if (e.strict) CheckKeys(e, t, idx);
  const bool skipZero = !e.S->encodeDefaults;
  for (const Field& f : t->fields) {
    lua_rawgeti(L, e.uv, f.nameSlot);
    if (lua_rawget(L, idx) == LUA_TNIL) {
      lua_pop(L, 1);
      continue;
    }
    const int v = lua_gettop(L);
    if (f.oneof >= 0) CheckOneof(e, t, f, idx);
    if (f.label == kLabelRepeated) {
      if (!lua_istable(L, v)) FieldError(e, f, v, "table");
      if (f.IsMap()) PutMap(e, f, v);
      else PutRepeated(e, f, v);
    } else if (f.IsMessage()) {
      if (e.strict) e.steps[e.depth + 1] = {&f, 0, 0};
      PutMessageField(e, f, v);
    } else {
      PutScalarField(e, f, v, skipZero && !f.explicitPresence);
    }
    lua_settop(L, v - 1);
  }
}

// Encodes the value at idx as a `t` into b. The stack above idx is used as scratch.
void EncodeInto(lua_State* L, State* S, int uv, const Type* t, int idx, Buffer* b) {
  int hooks = 0;
  if (S->encHooks) {
    lua_getfield(L, uv, "enchooks");
    hooks = lua_gettop(L);
  }
  Enc e;  // steps stay unset: each is written before it is read
  e.L = L;
  e.S = S;
  e.b = b;
  e.uv = uv;
  e.hooks = hooks;
  e.depth = 0;
  e.strict = S->strictEncode;
  if (hooks && lua_rawgetp(L, hooks, t) != LUA_TNIL) {
    RunHook(L, S, lua_gettop(L), idx);
  }
  if (!lua_istable(L, idx)) luaL_error(L, "bad argument to encode (table expected, got %s)", luaL_typename(L, idx));
  PutMessage(e, t, idx);
}

// ======================================================================= decoding

struct Dec {
  lua_State* L;
  State* S;
  int uv;
  int hooks;     // U.hooks, or 0 when hooks are off
  int arraymt;   // U.arraymt, or 0
  int mapmt;     // U.mapmt, or 0
  int defaults;  // U.defaults when use_default_metatable, or 0
  const uint8_t* base;
  const Type* path[kMaxDepth + 2];
};

const uint8_t* DecodeGroup(Dec& d, const Type* t, const uint8_t* p, const uint8_t* end, int idx, int depth, uint32_t number);
void PushDefaultsTable(lua_State* L, State* S, int uv, const Type* t);

[[noreturn]] void DecodeError(Dec& d, const uint8_t* at, const char* what) {
  luaL_error(d.L, "malformed data at offset %d: %s", static_cast<int>(at - d.base), what);
  std::abort();
}

void PushInt64(Dec& d, int64_t v, bool isUnsigned) {
  if (d.S->int64Mode != Int64Mode::Number) {
    const bool small = isUnsigned ? static_cast<uint64_t>(v) <= UINT32_MAX : v >= INT32_MIN && v <= static_cast<int64_t>(UINT32_MAX);
    if (!small) {
      char text[32];
      if (d.S->int64Mode == Int64Mode::HexString)
        std::snprintf(text, sizeof text, "#0x%llX", static_cast<unsigned long long>(v));
      else if (isUnsigned)
        std::snprintf(text, sizeof text, "#%llu", static_cast<unsigned long long>(v));
      else
        std::snprintf(text, sizeof text, "#%lld", static_cast<long long>(v));
      lua_pushstring(d.L, text);
      return;
    }
  }
  lua_pushinteger(d.L, static_cast<lua_Integer>(v));
}

void PushEnum(Dec& d, const Type* t, int32_t v) {
  if (d.S->enumAsName && t) {
    if (const EnumValue* ev = t->FindValue(v)) {
      lua_rawgeti(d.L, d.uv, ev->nameSlot);
      return;
    }
  }
  lua_pushinteger(d.L, v);
}

void PushZero(Dec& d, const Field& f) {
  switch (f.type) {
    case kTypeFloat: case kTypeDouble: lua_pushnumber(d.L, 0.0); break;
    case kTypeBool: lua_pushboolean(d.L, 0); break;
    case kTypeString: case kTypeBytes: lua_pushliteral(d.L, ""); break;
    case kTypeEnum: PushEnum(d, f.ref, 0); break;
    default: lua_pushinteger(d.L, 0); break;
  }
}

// A declared (proto2) default in its descriptor text form, else the zero value.
void PushDefault(Dec& d, const Field& f) {
  lua_State* L = d.L;
  if (!f.hasDefault) return PushZero(d, f);
  const std::string& text = f.defaultValue;
  switch (f.type) {
    case kTypeString: case kTypeBytes: lua_pushlstring(L, text.data(), text.size()); return;
    case kTypeBool: lua_pushboolean(L, text == "true"); return;
    case kTypeEnum:
      if (const EnumValue* v = f.ref ? f.ref->FindValue(std::string_view(text)) : nullptr) {
        if (d.S->enumAsName) lua_rawgeti(L, d.uv, v->nameSlot);
        else lua_pushinteger(L, v->number);
        return;
      }
      return PushZero(d, f);
    case kTypeFloat: case kTypeDouble:
      if (text == "inf") lua_pushnumber(L, HUGE_VAL);
      else if (text == "-inf") lua_pushnumber(L, -HUGE_VAL);
      else if (text == "nan") lua_pushnumber(L, NAN);
      else if (!lua_stringtonumber(L, text.c_str())) lua_pushnumber(L, 0.0);
      else {
        const lua_Number x = lua_tonumber(L, -1);
        lua_pop(L, 1);
        lua_pushnumber(L, x);
      }
      return;
    default:
      if (!lua_stringtonumber(L, text.c_str())) lua_pushinteger(L, 0);
      return;
  }
}

[[noreturn]] void Utf8Error(Dec& d, const Field& f, const uint8_t* at) {
  luaL_error(d.L, "malformed data at offset %d: invalid UTF-8 in string field '%s'", static_cast<int>(at - d.base),
             f.name.c_str());
  std::abort();
}

// Reads one scalar value of field f with wire type `wire` at p; pushes it and returns the byte after.
const uint8_t* ReadScalar(Dec& d, const Field& f, const uint8_t* p, const uint8_t* end) {
  lua_State* L = d.L;
  switch (f.type) {
    case kTypeInt32: case kTypeInt64: case kTypeUInt64: case kTypeUInt32: case kTypeEnum:
    case kTypeSInt32: case kTypeSInt64: case kTypeBool: {
      uint64_t v;
      const uint8_t* next = ReadVarint(p, end, &v);
      if (!next) DecodeError(d, p, "truncated or overlong varint");
      switch (f.type) {
        case kTypeInt32: lua_pushinteger(L, static_cast<int32_t>(v)); break;
        case kTypeUInt32: lua_pushinteger(L, static_cast<uint32_t>(v)); break;
        case kTypeInt64: PushInt64(d, static_cast<int64_t>(v), false); break;
        case kTypeUInt64: PushInt64(d, static_cast<int64_t>(v), true); break;
        case kTypeSInt32: lua_pushinteger(L, UnZigZag32(static_cast<uint32_t>(v))); break;
        case kTypeSInt64: PushInt64(d, UnZigZag64(v), false); break;
        case kTypeBool: lua_pushboolean(L, v != 0); break;
        default: PushEnum(d, f.ref, static_cast<int32_t>(v)); break;
      }
      return next;
    }
    case kTypeFloat: case kTypeFixed32: case kTypeSFixed32: {
      if (end - p < 4) DecodeError(d, p, "truncated fixed32");
      const uint32_t v = LoadFixed32(p);
      if (f.type == kTypeFloat) {
        float x;
        std::memcpy(&x, &v, 4);
        lua_pushnumber(L, x);
      } else {
        lua_pushinteger(L, f.type == kTypeFixed32 ? static_cast<lua_Integer>(v) : static_cast<int32_t>(v));
      }
      return p + 4;
    }
    case kTypeDouble: case kTypeFixed64: case kTypeSFixed64: {
      if (end - p < 8) DecodeError(d, p, "truncated fixed64");
      const uint64_t v = LoadFixed64(p);
      if (f.type == kTypeDouble) {
        double x;
        std::memcpy(&x, &v, 8);
        lua_pushnumber(L, x);
      } else {
        PushInt64(d, static_cast<int64_t>(v), f.type == kTypeFixed64);
      }
      return p + 8;
    }
    case kTypeString: case kTypeBytes: {
      uint32_t n;
      const uint8_t* next = ReadSize(p, end, &n);
      if (!next) DecodeError(d, p, "truncated or overlong length");
      if (n > static_cast<uint64_t>(end - next)) DecodeError(d, p, "length past the end");
      if (f.checkUtf8 && !IsValidUtf8(next, n)) Utf8Error(d, f, p);
      lua_pushlstring(L, reinterpret_cast<const char*>(next), static_cast<std::size_t>(n));
      return next + n;
    }
    default: break;
  }
  DecodeError(d, p, "field of unsupported type");
}

// Skips one value of an unknown field (or of a known one sent with another wire type) in a record
// at `depth`; a group is one level further down, as in the decoding of a known group.
const uint8_t* SkipValue(Dec& d, uint32_t wire, uint32_t number, const uint8_t* p, const uint8_t* end, int depth) {
  switch (wire) {
    case kVarint: {
      uint64_t v;
      const uint8_t* next = ReadVarint(p, end, &v);
      if (!next) DecodeError(d, p, "truncated or overlong varint");
      return next;
    }
    case kFixed64:
      if (end - p < 8) DecodeError(d, p, "truncated fixed64");
      return p + 8;
    case kFixed32:
      if (end - p < 4) DecodeError(d, p, "truncated fixed32");
      return p + 4;
    case kLengthDelimited: {
      uint32_t n;
      const uint8_t* next = ReadSize(p, end, &n);
      if (!next) DecodeError(d, p, "truncated or overlong length");
      if (n > static_cast<uint64_t>(end - next)) DecodeError(d, p, "length past the end");
      return next + n;
    }
    case kStartGroup: {
      if (depth >= kMaxDepth) DecodeError(d, p, "records nested too deep");
      while (p < end) {
        const uint8_t* at = p;
        uint32_t tag;
        p = ReadTag(p, end, &tag);
        if (!p) DecodeError(d, at, "truncated tag");
        if ((tag >> 3) == 0) DecodeError(d, at, "invalid field number");
        const uint32_t w = static_cast<uint32_t>(tag & 7);
        if (w == kEndGroup) {
          if ((tag >> 3) != number) DecodeError(d, at, "mismatched end of group");
          return p;
        }
        p = SkipValue(d, w, static_cast<uint32_t>(tag >> 3), p, end, depth + 1);
      }
      DecodeError(d, p, "unterminated group");
    }
    case kEndGroup: DecodeError(d, p, "end of group without a start");
    default: DecodeError(d, p, "invalid wire type");
  }
}

void DecodeMessage(Dec& d, const Type* t, const uint8_t* p, const uint8_t* end, int tidx, int depth, bool fresh,
                   uint32_t groupNumber = 0);

// Reads a length prefix at p for a nested range; returns its start and sets *subEnd.
inline const uint8_t* ReadLength(Dec& d, const uint8_t* p, const uint8_t* end, const uint8_t** subEnd) {
  uint32_t n;
  const uint8_t* next = ReadSize(p, end, &n);
  if (!next) DecodeError(d, p, "truncated or overlong length");
  if (n > static_cast<uint64_t>(end - next)) DecodeError(d, p, "length past the end");
  *subEnd = next + n;
  return next;
}

void ApplyHook(Dec& d, const Type* t, int valueIdx) {
  if (!d.hooks) return;
  if (lua_rawgetp(d.L, d.hooks, t) == LUA_TNIL) {
    lua_pop(d.L, 1);
    return;
  }
  RunHook(d.L, d.S, lua_gettop(d.L), valueIdx);
  lua_pop(d.L, 1);
}

// Pushes a new table for a record of type t decoded from [p, end) (empty: only defaults).
void PushMessage(Dec& d, const Type* t, const uint8_t* p, const uint8_t* end, int depth, uint32_t groupNumber = 0) {
  if (!t->defined) luaL_error(d.L, "type '%s' does not exist", t->fullName.c_str() + 1);
  lua_createtable(d.L, 0, static_cast<int>(t->fields.size()));
  const int idx = lua_gettop(d.L);
  DecodeMessage(d, t, p, end, idx, depth, true, groupNumber);
  ApplyHook(d, t, idx);
}

// Whether a known field takes a value of this wire type: its own, or a packed run for a repeated
// scalar. Any other is skipped as if the field were unknown, as libprotobuf does.
inline bool TakesWire(const Field& f, uint32_t wire) {
  const uint32_t own = WireTypeOf(f.type);
  return wire == own || (wire == kLengthDelimited && f.label == kLabelRepeated && own != kLengthDelimited && own != kStartGroup);
}

// One map entry (its length prefix at p) of a map in a record at `depth`: the entry is a record one
// level down, its value record two. As in any record, the last key wins, a value record that
// occurs twice is merged, and fields of another wire type or number are skipped.
const uint8_t* DecodeMapEntry(Dec& d, const Field& f, const uint8_t* p, const uint8_t* end, int mapIdx, int depth) {
  lua_State* L = d.L;
  const uint8_t* qend;
  const uint8_t* q = ReadLength(d, p, end, &qend);
  if (depth >= kMaxDepth) DecodeError(d, p, "records nested too deep");
  const Type* entry = f.ref;
  const Field* kf = entry->FindField(1);
  const Field* vf = entry->FindField(2);
  if (!kf || !vf) luaL_error(L, "map entry type '%s' lacks its key or value", entry->fullName.c_str() + 1);
  const bool messageValue = vf->IsMessage();
  if (messageValue && !vf->ref->defined) luaL_error(L, "type '%s' does not exist", vf->ref->fullName.c_str() + 1);
  d.path[depth + 1] = entry;
  const uint8_t* keyAt = nullptr;
  const uint8_t* valueAt = nullptr;
  const uint8_t* valueEnd = nullptr;
  int valueIdx = 0;  // the value record's table, once one occurred
  while (q < qend) {
    const uint8_t* at = q;
    uint32_t tag;
    q = ReadTag(q, qend, &tag);
    if (!q) DecodeError(d, at, "truncated tag");
    const uint32_t number = static_cast<uint32_t>(tag >> 3);
    const uint32_t w = static_cast<uint32_t>(tag & 7);
    if (number == 0) DecodeError(d, at, "invalid field number");
    if (w == kEndGroup) DecodeError(d, at, "end of group without a start");
    const Field* which = number == 1 ? kf : number == 2 ? vf : nullptr;
    if (which && !TakesWire(*which, w)) which = nullptr;
    if (which == vf && messageValue) {
      const uint8_t* subEnd;
      const uint8_t* sub = ReadLength(d, q, qend, &subEnd);
      const bool first = valueIdx == 0;
      if (first) {
        lua_createtable(L, 0, static_cast<int>(vf->ref->fields.size()));
        valueIdx = lua_gettop(L);
      }
      DecodeMessage(d, vf->ref, sub, subEnd, valueIdx, depth + 2, first);
      q = subEnd;
      continue;
    }
    const uint8_t* valueStart = q;
    q = SkipValue(d, w, number, q, qend, depth + 1);
    if (which && which->checkUtf8) {  // every occurrence, not only the one that is kept
      uint32_t n = 0;  // SkipValue has checked the length
      const uint8_t* text = ReadSize(valueStart, q, &n);
      if (!IsValidUtf8(text, n)) Utf8Error(d, *which, valueStart);
    }
    if (which == kf) keyAt = valueStart;
    else if (which == vf) valueAt = valueStart, valueEnd = q;
  }
  if (valueIdx) ApplyHook(d, vf->ref, valueIdx);
  else if (messageValue) PushMessage(d, vf->ref, nullptr, nullptr, depth + 2);
  else if (valueAt) ReadScalar(d, *vf, valueAt, valueEnd);
  else PushZero(d, *vf);
  if (keyAt) ReadScalar(d, *kf, keyAt, qend);
  else PushZero(d, *kf);
  lua_insert(L, -2);
  lua_rawset(L, mapIdx);
  return qend;
}

// A member of a oneof was read: the others, read before or present in a table decoded into, go.
void ClearOneof(Dec& d, const Type* t, const Field& f, int tidx, uint64_t* seen, bool tracked, bool fresh) {
  lua_State* L = d.L;
  const auto self = static_cast<uint16_t>(&f - t->fields.data());
  for (const uint16_t m : t->oneofs[static_cast<std::size_t>(f.oneof)].members) {
    if (m == self) continue;
    if (tracked) {
      uint64_t& word = seen[m >> 6];
      const uint64_t bit = uint64_t{1} << (m & 63);
      const bool was = (word & bit) != 0;
      word &= ~bit;
      if (!was && fresh) continue;
    }
    lua_rawgeti(L, d.uv, t->fields[m].nameSlot);
    lua_pushnil(L);
    lua_rawset(L, tidx);
  }
}

// How many elements the occurrence at tagAt starts: the run of consecutive occurrences with the
// same tag, or for a packed run the values inside it. Used only to size tables once; malformed
// bytes end the count early and are reported by the decoding itself.
int CountRun(const Field& f, uint64_t tag, const uint8_t* p, const uint8_t* end) {
  const uint32_t wire = static_cast<uint32_t>(tag & 7);
  if (wire == kLengthDelimited && f.packed) {
    uint64_t n;
    const uint8_t* q = ReadVarint(p, end, &n);
    if (!q || n > static_cast<uint64_t>(end - q)) return 0;
    switch (WireTypeOf(f.type)) {
      case kFixed32: return static_cast<int>(n / 4);
      case kFixed64: return static_cast<int>(n / 8);
      default: {
        int count = 0;
        for (const uint8_t* r = q; r < q + n; ++r) count += *r < 0x80;
        return count;
      }
    }
  }
  if (wire != kLengthDelimited) return 0;
  int count = 0;
  for (;;) {
    uint64_t n;
    const uint8_t* q = ReadVarint(p, end, &n);
    if (!q || n > static_cast<uint64_t>(end - q)) break;
    ++count;
    p = q + n;
    uint64_t next;
    q = ReadVarint(p, end, &next);
    if (!q || next != tag) break;
    p = q;
  }
  return count;
}

// Pushes the list or map table of field f in the table at tidx, creating it (sized for `hint`
// elements) when absent.
void PushContainer(Dec& d, const Field& f, int tidx, int hint) {
  lua_State* L = d.L;
  lua_rawgeti(L, d.uv, f.nameSlot);
  lua_pushvalue(L, -1);
  if (lua_rawget(L, tidx) == LUA_TTABLE) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  if (f.IsMap()) lua_createtable(L, 0, hint);
  else lua_createtable(L, hint, 0);
  const int mt = f.IsMap() ? d.mapmt : d.arraymt;
  if (mt) {
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
  }
  lua_pushvalue(L, -1);
  lua_insert(L, -3);  // list, name, list
  lua_rawset(L, tidx);
}

bool OnPath(const Dec& d, const Type* t, int depth) {
  for (int i = 0; i <= depth && i <= kMaxDepth; ++i)
    if (d.path[i] == t) return true;
  return false;
}

void FillDefaults(Dec& d, const Type* t, int tidx, const uint64_t* seen, bool tracked, bool fresh, int depth) {
  lua_State* L = d.L;
  const DefaultsMode mode = d.S->defaultsMode;
  const bool use = mode == DefaultsMode::Use || (mode == DefaultsMode::Auto && t->proto3);
  if (d.defaults) {
    lua_pushvalue(L, tidx);
    if (lua_getmetatable(L, -1) == 0) {
      PushDefaultsTable(L, d.S, d.uv, t);
      lua_setmetatable(L, tidx);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  const bool arrays = use || d.S->decodeDefaultArray;
  const bool messages = d.S->decodeDefaultMessage;
  if (!use && !arrays && !messages) return;
  const std::size_t n = t->fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (tracked && (seen[i >> 6] >> (i & 63) & 1)) continue;
    const Field& f = t->fields[i];
    const bool repeated = f.label == kLabelRepeated;
    if (repeated ? !arrays : f.IsMessage() ? !messages : !(use && (!t->proto3 || !f.explicitPresence)))
      continue;
    if (f.oneof >= 0) continue;  // a oneof stays empty unless a member came
    if (f.IsMessage() && !repeated && (depth >= kMaxDepth || OnPath(d, f.ref, depth) || !f.ref->defined)) continue;
    lua_rawgeti(L, d.uv, f.nameSlot);
    if (!fresh || !tracked) {
      lua_pushvalue(L, -1);
      if (lua_rawget(L, tidx) != LUA_TNIL) {
        lua_pop(L, 2);
        continue;
      }
      lua_pop(L, 1);
    }
    if (repeated) {
      lua_newtable(L);
      const int mt = f.IsMap() ? d.mapmt : d.arraymt;
      if (mt) {
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
      }
    } else if (f.IsMessage()) {
      d.path[depth + 1] = f.ref;
      PushMessage(d, f.ref, nullptr, nullptr, depth + 1);
    } else if (t->proto3) {
      PushZero(d, f);
    } else {
      PushDefault(d, f);
    }
    lua_rawset(L, tidx);
  }
}

void DecodeMessage(Dec& d, const Type* t, const uint8_t* p, const uint8_t* end, int tidx, int depth, bool fresh,
                   uint32_t groupNumber) {
  lua_State* L = d.L;
  if (depth > kMaxDepth) DecodeError(d, p, "records nested too deep");
  luaL_checkstack(L, 12, "pb.decode");
  d.path[depth] = t;
  constexpr std::size_t kTracked = 1024;
  uint64_t seen[kTracked / 64];
  const std::size_t nfields = t->fields.size();
  const bool tracked = nfields <= kTracked;
  if (tracked) std::memset(seen, 0, ((nfields + 63) / 64) * sizeof(uint64_t));
  int cacheField = -1;  // the repeated field whose table sits at cacheIdx
  int cacheIdx = 0;
  lua_Integer cacheLen = 0;
  bool groupClosed = groupNumber == 0;

  while (p < end) {
    const uint8_t* tagAt = p;
    uint32_t tag;
    p = ReadTag(p, end, &tag);
    if (!p) DecodeError(d, tagAt, "truncated tag");
    const uint32_t number = static_cast<uint32_t>(tag >> 3);
    const uint32_t wire = static_cast<uint32_t>(tag & 7);
    if (number == 0) DecodeError(d, tagAt, "invalid field number");
    if (wire == kEndGroup) {
      if (groupNumber == number) {
        groupClosed = true;
        break;
      }
      DecodeError(d, tagAt, "end of group without a start");
    }
    const Field* f = t->FindField(number);
    if (!f || !TakesWire(*f, wire)) {
      p = SkipValue(d, wire, number, p, end, depth);
      continue;
    }
    const int fi = static_cast<int>(f - t->fields.data());
    bool seenBefore = true;
    if (tracked) {
      uint64_t& word = seen[fi >> 6];
      const uint64_t bit = uint64_t{1} << (fi & 63);
      seenBefore = (word & bit) != 0;
      word |= bit;
    }
    if (f->oneof >= 0) ClearOneof(d, t, *f, tidx, seen, tracked, fresh);

    if (f->label == kLabelRepeated) {
      if (cacheField != fi) {
        if (cacheField >= 0) lua_settop(L, cacheIdx - 1);
        PushContainer(d, *f, tidx, seenBefore ? 0 : CountRun(*f, tag, p, end));
        cacheIdx = lua_gettop(L);
        cacheField = fi;
        cacheLen = f->IsMap() ? 0 : static_cast<lua_Integer>(lua_rawlen(L, cacheIdx));
      }
      if (f->IsMap()) {
        p = DecodeMapEntry(d, *f, p, end, cacheIdx, depth);
      } else if (f->IsMessage()) {
        if (f->type == kTypeGroup) {
          lua_createtable(L, 0, static_cast<int>(f->ref->fields.size()));
          const int idx = lua_gettop(L);
          p = DecodeGroup(d, f->ref, p, end, idx, depth + 1, number);
          ApplyHook(d, f->ref, idx);
        } else {
          const uint8_t* subEnd;
          const uint8_t* sub = ReadLength(d, p, end, &subEnd);
          PushMessage(d, f->ref, sub, subEnd, depth + 1);
          p = subEnd;
        }
        lua_rawseti(L, cacheIdx, ++cacheLen);
      } else if (wire == kLengthDelimited && f->type != kTypeString && f->type != kTypeBytes) {
        const uint8_t* runEnd;
        const uint8_t* q = ReadLength(d, p, end, &runEnd);
        while (q < runEnd) {
          q = ReadScalar(d, *f, q, runEnd);
          lua_rawseti(L, cacheIdx, ++cacheLen);
        }
        p = runEnd;
      } else {
        p = ReadScalar(d, *f, p, end);
        lua_rawseti(L, cacheIdx, ++cacheLen);
      }
      continue;
    }

    lua_rawgeti(L, d.uv, f->nameSlot);
    if (f->IsMessage()) {
      // A repeated occurrence of a singular record merges into the one already decoded.
      bool existing = false;
      if (seenBefore || !fresh) {
        lua_pushvalue(L, -1);
        existing = lua_rawget(L, tidx) == LUA_TTABLE;
        if (!existing) lua_pop(L, 1);
      }
      if (!existing) lua_createtable(L, 0, static_cast<int>(f->ref->fields.size()));
      const int idx = lua_gettop(L);
      if (!f->ref->defined) luaL_error(L, "type '%s' does not exist", f->ref->fullName.c_str() + 1);
      if (f->type == kTypeGroup) {
        p = DecodeGroup(d, f->ref, p, end, idx, depth + 1, number);
      } else {
        const uint8_t* subEnd;
        const uint8_t* sub = ReadLength(d, p, end, &subEnd);
        DecodeMessage(d, f->ref, sub, subEnd, idx, depth + 1, !existing);
        p = subEnd;
      }
      ApplyHook(d, f->ref, idx);
    } else {
      p = ReadScalar(d, *f, p, end);
    }
    lua_rawset(L, tidx);
  }
  if (!groupClosed) DecodeError(d, p, "unterminated group");
  if (cacheField >= 0) lua_settop(L, cacheIdx - 1);
  FillDefaults(d, t, tidx, seen, tracked, fresh, depth);
}

// Groups have no length prefix: the body runs to the matching end tag. Returns the byte after it.
const uint8_t* DecodeGroup(Dec& d, const Type* t, const uint8_t* p, const uint8_t* end, int idx, int depth, uint32_t number) {
  // Find the end tag first; DecodeMessage stops at it.
  const uint8_t* scan = SkipValue(d, kStartGroup, number, p, end, depth - 1);
  DecodeMessage(d, t, p, scan, idx, depth, true, number);
  return scan;
}

void PushDefaultsTable(lua_State* L, State* S, int uv, const Type* t) {
  lua_getfield(L, uv, "defaults");
  if (lua_rawgetp(L, -1, t) != LUA_TNIL) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_createtable(L, 0, static_cast<int>(t->fields.size()) + 1);
  Dec d{L, S, uv, 0, 0, 0, 0, nullptr, {}};
  for (const Field& f : t->fields) {
    if (f.label == kLabelRepeated || f.IsMessage()) continue;
    if (t->proto3 ? f.explicitPresence : !f.hasDefault) continue;
    lua_rawgeti(L, uv, f.nameSlot);
    if (t->proto3) PushZero(d, f);
    else PushDefault(d, f);
    lua_rawset(L, -3);
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, t);
  lua_remove(L, -2);
}

// Decodes data as a `t` into the table at tidx; leaves the result (maybe replaced by a hook) at tidx.
void DecodeInto(lua_State* L, State* S, int uv, const Type* t, std::string_view data, int tidx, bool fresh) {
  Dec d{L, S, uv, 0, 0, 0, 0, reinterpret_cast<const uint8_t*>(data.data()), {}};
  if (S->hooks) {
    lua_getfield(L, uv, "hooks");
    d.hooks = lua_gettop(L);
  }
  if (lua_getfield(L, uv, "arraymt") != LUA_TNIL) d.arraymt = lua_gettop(L);
  else lua_pop(L, 1);
  if (lua_getfield(L, uv, "mapmt") != LUA_TNIL) d.mapmt = lua_gettop(L);
  else lua_pop(L, 1);
  if (S->defaultsMode == DefaultsMode::Metatable) d.defaults = 1;
  DecodeMessage(d, t, d.base, d.base + data.size(), tidx, 0, fresh);
  ApplyHook(d, t, tidx);
}

// ======================================================================= module functions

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
  if (!data || S->inHook) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    return 2;
  }
  const TypeDb::LoadResult r = S->db.Load(std::string_view(data, n));
  if (r.ok) InternAll(L, S, lua_gettop(L));
  lua_pushboolean(L, r.ok);
  lua_pushinteger(L, static_cast<lua_Integer>(r.offset));
  return 2;
}

int Lloadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  if (PushFileContents(L, path) != 1) return 3;
  lua_replace(L, 1);
  lua_settop(L, 1);
  return Lload(L);
}

int Lencode(lua_State* L) {
  lua_settop(L, 3);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  Buffer* out = TestBuffer(L, 3);
  Buffer* b = out;
  if (!b) {
    b = NewBuffer(L);
    std::swap(*b, S->spare);  // the scratch stays owned by the userdata until this call succeeds
  }
  const int top = lua_gettop(L);
  lua_pushvalue(L, 2);
  EncodeInto(L, S, uv, t, top + 1, b);
  lua_settop(L, top);
  if (out) {
    lua_pushvalue(L, 3);
    return 1;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(b->data), b->size);
  b->size = 0;
  if (!S->spare.data) std::swap(*b, S->spare);
  return 1;
}

int Ldecode(lua_State* L) {
  lua_settop(L, 3);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  const std::string_view data = lua_isnoneornil(L, 2) ? std::string_view() : CheckData(L, 2);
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
  const int uv = lua_gettop(L);
  const Type* t = CheckType(L, S, 1);
  Buffer* out = TestBuffer(L, 2);
  const int first = out ? 3 : 2;
  const int nargs = uv - first;  // values sit between first and the state's user value
  lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  const int tidx = lua_gettop(L);
  for (int i = 0; i < nargs && i < static_cast<int>(t->fields.size()); ++i) {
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
  lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  const int tidx = lua_gettop(L);
  DecodeInto(L, S, uv, t, data, tidx, true);
  lua_settop(L, tidx);
  if (!lua_istable(L, tidx)) return 1;  // a hook replaced the record
  const int n = static_cast<int>(t->fields.size());
  luaL_checkstack(L, n, "pb.unpack");
  for (const Field& f : t->fields) {
    lua_rawgeti(L, uv, f.nameSlot);
    lua_rawget(L, tidx);
  }
  return n;
}

int Lclear(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  if (S->inHook) return luaL_error(L, "pb.clear cannot run inside a hook");
  if (lua_isnoneornil(L, 1)) {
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

int TypesNext(lua_State* L) {
  State* S = PushUservalue(L);
  const auto& all = S->db.All();
  for (auto i = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(1))); i < all.size(); ++i) {
    if (!all[i]->defined) continue;
    lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
    lua_replace(L, lua_upvalueindex(1));
    return PushTypeInfo(L, all[i].get());
  }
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
  lua_pushstring(L, f.ref ? f.ref->fullName.c_str() : FieldTypeName(f.type));
  if (f.hasDefault) {
    Dec d{L, S, uv, 0, 0, 0, 0, nullptr, {}};
    PushDefault(d, f);
  } else {
    lua_pushnil(L);
  }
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
  const Field* f = lua_type(L, 2) == LUA_TNUMBER ? t->FindField(static_cast<uint32_t>(luaL_checkinteger(L, 2)))
                                                 : t->FindField(std::string_view(luaL_checkstring(L, 2)));
  return f ? PushFieldInfo(L, S, uv, *f) : 0;
}

int FieldsNext(lua_State* L) {
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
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

int Lenum(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushUservalue(L);
  const Type* t = FindType(L, S, 1);
  if (!t || t->kind != Type::kEnum) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    int isnum;
    const lua_Integer n = lua_tointegerx(L, 2, &isnum);
    const EnumValue* v = isnum ? t->FindValue(static_cast<int32_t>(n)) : nullptr;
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
  const int nargs = lua_gettop(L);
  State* S = PushUservalue(L);
  const int uv = lua_gettop(L);
  const char* name = luaL_checkstring(L, 1);
  const bool array = std::strcmp(name, "*array") == 0;
  if (array || std::strcmp(name, "*map") == 0) {
    const char* key = array ? "arraymt" : "mapmt";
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
    lua_rawgetp(L, -1, t);
    lua_pushvalue(L, 2);
    lua_rawsetp(L, -3, t);
    return 1;
  }
  PushDefaultsTable(L, S, uv, t);
  return 1;
}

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
  if (nargs == 0) {
    PushState(L);
    return 1;
  }
  if (!lua_isnil(L, 1)) luaL_checkudata(L, 1, kStateMeta);
  // The state holding the game schema exists from OpenInto on, as far as scripts can tell: the
  // first swap returns it even when nothing has used pb yet.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey) != LUA_TNIL) PushState(L);
  lua_settop(L, 1);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey) != LUA_TNIL && static_cast<State*>(lua_touserdata(L, -1))->inHook)
    return luaL_error(L, "pb.state cannot change inside a hook");
  lua_pushvalue(L, 1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey);
  return 1;  // the previous state, or nil
}

int Ltohex(lua_State* L) {
  PushHex(L, RangeArgs(L, CheckData(L, 1), 2));
  return 1;
}

int Lfromhex(lua_State* L) {
  const std::string_view hex = RangeArgs(L, CheckData(L, 1), 2);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int high = -1;
  for (const char c : hex) {
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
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
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCurrentStateKey) != LUA_TNIL) {
    LoadGameSchema(L, static_cast<State*>(lua_touserdata(L, -1)));
  } else {
    lua_pushboolean(L, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kGameSchemaPendingKey);
  }
  lua_pop(L, 1);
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
    luaL_requiref(L, sub.module, sub.open, 0);
    lua_setfield(L, -2, sub.name);
  }
  return 1;
}
