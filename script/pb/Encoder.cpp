// Lua table -> protobuf wire format. Fields are written in ascending field number, straight into
// a Lua-owned Buffer. Errors raised here use lua_error, which longjmps: no C++ object with a
// destructor may be alive in a frame that can raise (the encoder keeps only pointers and
// Lua-owned buffers).
#include "script/pb/Encoder.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "script/pb/Wire.h"
#include "script/pb/pb.h"

namespace tavimoor::pb {
namespace {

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

}  // namespace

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

}  // namespace tavimoor::pb
