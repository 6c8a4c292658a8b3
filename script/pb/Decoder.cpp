// Protobuf wire format -> Lua tables. Reads the bytes in place; unknown fields, and known ones of
// another wire type, are skipped. Errors raised here use lua_error, which longjmps: no C++ object
// with a destructor may be alive in a frame that can raise (the decoder keeps only pointers).
#include "script/pb/Decoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/pb/Wire.h"
#include "script/pb/pb.h"

namespace tavimoor::pb {
namespace {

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

}  // namespace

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

void PushFieldDefault(lua_State* L, State* S, int uv, const Field& f) {
  Dec d{L, S, uv, 0, 0, 0, 0, nullptr, {}};
  PushDefault(d, f);
}

}  // namespace tavimoor::pb
