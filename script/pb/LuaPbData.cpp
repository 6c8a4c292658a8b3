// pb.buffer (byte builder), pb.slice (read cursor), pb.conv (number conversions), pb.io (files),
// and the data-argument helpers the whole module shares.
//
// Pack/unpack format letters, shared by buffer:pack and slice:unpack:
//   v varint (64-bit as is)   i int32 varint   u uint32 varint   I int64 varint   U uint64 varint
//   j sint32 (zigzag)         J sint64 (zigzag)                  b bool
//   d fixed32  y sfixed32     q fixed64  Y sfixed64              f float  F double
//   s length-prefixed bytes   c raw bytes (pack: the string as is; unpack: count from the next argument)
//   ( ) pack only: what is between is written behind its varint length
//   @ unpack only: the current position (1-based)   * unpack only: seek to the position in the next argument
//   + unpack only: move by the next argument
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "script/pb/LuaPbInternal.h"
#include "script/pb/Wire.h"
#include "script/pb/pb.h"

namespace tavimoor::pb {

// Doubles the capacity, starting at 64, until n more bytes fit. With size 60 and n 10, 64 leaves 4
// and 128 leaves 68, so 128 is taken. The block may move, so callers must keep offsets rather than
// pointers across growth.
void Buffer::Grow(lua_State* L, std::size_t n) {
  std::size_t cap = capacity ? capacity : 64;
  while (cap - size < n) {
    // Checked before the shift, since doubling a larger value would wrap around and the loop could
    // go on with a tiny capacity.
    if (cap > (SIZE_MAX >> 1)) luaL_error(L, "pb: buffer too large");
    cap <<= 1;
  }
  auto* p = static_cast<uint8_t*>(std::realloc(data, cap));
  // After a failed realloc the old block is still valid and still held in data, so the raised
  // error does not leak it.
  if (!p) luaL_error(L, "pb: out of memory");
  data = p;
  capacity = cap;
}

void Buffer::Append(lua_State* L, const void* bytes, std::size_t n) {
  // Empty views can have a null pointer, which memcpy must not receive even for zero bytes.
  if (!n) return;
  std::memcpy(Reserve(L, n), bytes, n);
  size += n;
}

// Leaves a valid empty buffer, so it can be filled again, and a second release, such as __gc after
// delete, has nothing left to free.
void Buffer::Release() {
  std::free(data);
  data = nullptr;
  size = capacity = 0;
}

namespace {

int BufferGc(lua_State* L) {
  static_cast<Buffer*>(luaL_checkudata(L, 1, kBufferMeta))->Release();
  return 0;
}

int SliceGc(lua_State* L) {
  // The object was built with placement new, so its destructor is run by hand. Lua frees the
  // userdata block itself.
  static_cast<Slice*>(luaL_checkudata(L, 1, kSliceMeta))->~Slice();
  return 0;
}

Buffer* CheckBuffer(lua_State* L, int idx) { return static_cast<Buffer*>(luaL_checkudata(L, idx, kBufferMeta)); }
Slice* CheckSlice(lua_State* L, int idx) { return static_cast<Slice*>(luaL_checkudata(L, idx, kSliceMeta)); }

void EnsureMetatable(lua_State* L, const char* name, lua_CFunction gc, const luaL_Reg* methods) {
  // Creates the metatable on first use. Later calls find it in the registry and skip the setup,
  // but it is pushed in either case, hence the common pop.
  if (luaL_newmetatable(L, name)) {
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    luaL_setfuncs(L, methods, 0);
    // The metatable is its own __index, so methods and metamethods can come from a single list.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

const luaL_Reg* BufferMethods();
const luaL_Reg* SliceMethods();

// Accepts integers, strings that Lua converts to integers, and strings with a leading '#': "#123"
// gives 123 and "#0x7F" gives 127.
lua_Integer ArgInteger(lua_State* L, int idx) {
  int isnum;
  const lua_Integer v = lua_tointegerx(L, idx, &isnum);
  if (isnum) return v;
  std::size_t n;
  const char* s = lua_tolstring(L, idx, &n);
  if (s && n > 1 && s[0] == '#') {
    lua_pushlstring(L, s + 1, n - 1);
    if (lua_stringtonumber(L, lua_tostring(L, -1)) && lua_isinteger(L, -1)) {
      const lua_Integer r = lua_tointeger(L, -1);
      // Removes both the parsed number and the shortened string, so the caller's stack is
      // unchanged.
      lua_pop(L, 2);
      return r;
    }
    lua_pop(L, 1);
  }
  // The conversion has already failed here, so this call serves to raise Lua's usual argument
  // error.
  return luaL_checkinteger(L, idx);
}

// ---- pb.buffer

void PackValue(lua_State* L, Buffer* b, char fmt, int arg) {
  // Ten bytes hold the longest varint: 64 bits at 7 per byte. WriteVarint returns the end of what
  // it wrote, so subtracting tmp gives the length.
  uint8_t tmp[10];
  switch (fmt) {
    case 'v': case 'I': case 'U': b->Append(L, tmp, WriteVarint(tmp, static_cast<uint64_t>(ArgInteger(L, arg))) - tmp); break;
    // Sign-extended to 64 bits before writing, as protobuf requires for int32, so -1 takes ten
    // bytes. Format 'u' cuts to 32 bits without a sign, and -1 takes five.
    case 'i': b->Append(L, tmp, WriteVarint(tmp, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(ArgInteger(L, arg))))) - tmp); break;
    case 'u': b->Append(L, tmp, WriteVarint(tmp, static_cast<uint32_t>(ArgInteger(L, arg))) - tmp); break;
    // ZigZag maps small negative numbers to small codes: 0, -1, 1, -2 become 0, 1, 2, 3, so -1
    // fits in one byte.
    case 'j': b->Append(L, tmp, WriteVarint(tmp, ZigZag32(static_cast<int32_t>(ArgInteger(L, arg)))) - tmp); break;
    case 'J': b->Append(L, tmp, WriteVarint(tmp, ZigZag64(ArgInteger(L, arg))) - tmp); break;
    // Follows Lua truth: only nil and false write 0, so the number 0 writes 1.
    case 'b': tmp[0] = lua_toboolean(L, arg) ? 1 : 0; b->Append(L, tmp, 1); break;
    case 'd': case 'y': {
      const uint32_t v = static_cast<uint32_t>(ArgInteger(L, arg));
      // Copies the value as it lies in memory, which matches the wire format only on a
      // little-endian machine.
      b->Append(L, &v, 4);
      break;
    }
    case 'q': case 'Y': {
      const uint64_t v = static_cast<uint64_t>(ArgInteger(L, arg));
      b->Append(L, &v, 8);
      break;
    }
    case 'f': {
      const double d = luaL_checknumber(L, arg);
      // Converting a double beyond float range is undefined in C++, so such values become
      // infinities first: 1e39 is written as +inf. NaN fails both comparisons and is converted
      // normally.
      const float v = d > FLT_MAX ? HUGE_VALF : d < -FLT_MAX ? -HUGE_VALF : static_cast<float>(d);
      b->Append(L, &v, 4);
      break;
    }
    case 'F': {
      const double v = luaL_checknumber(L, arg);
      b->Append(L, &v, 8);
      break;
    }
    case 's': {
      const std::string_view s = CheckData(L, arg);
      b->Append(L, tmp, WriteVarint(tmp, s.size()) - tmp);
      b->Append(L, s.data(), s.size());
      break;
    }
    case 'c': {
      const std::string_view s = CheckData(L, arg);
      b->Append(L, s.data(), s.size());
      break;
    }
    default: luaL_error(L, "invalid format character '%c'", fmt);
  }
}

// Appends values as the format directs and returns the buffer so that calls can be chained. Spaces
// and parentheses take no argument. If an error is raised midway, bytes already appended stay.
int BufferPack(lua_State* L) {
  Buffer* b = CheckBuffer(L, 1);
  const char* fmt = luaL_checkstring(L, 2);
  int arg = 3;
  std::size_t open[32];
  int depth = 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p == ' ') continue;
    if (*p == '(') {
      if (depth == 32) return luaL_error(L, "format nests too deep");
      b->Reserve(L, 1);
      // Sets aside one byte for the length and remembers its offset, because the data may move
      // before the group is closed.
      open[depth++] = b->size++;
      continue;
    }
    if (*p == ')') {
      if (!depth) return luaL_error(L, "unbalanced ')' in format");
      const std::size_t at = open[--depth];
      const std::size_t len = b->size - at - 1;
      // One byte is enough up to length 127. For 300 the prefix needs 2, so the body shifts up by
      // one and size grows by one. Inner groups close first, so the outer length includes their
      // widened prefixes.
      const int n = VarintSize(len);
      b->Reserve(L, static_cast<std::size_t>(n - 1));
      std::memmove(b->data + at + n, b->data + at + 1, len);
      WriteVarint(b->data + at, len);
      b->size += static_cast<std::size_t>(n - 1);
      continue;
    }
    PackValue(L, b, *p, arg++);
  }
  if (depth) return luaL_error(L, "unbalanced '(' in format");
  lua_settop(L, 1);
  return 1;
}

int BufferNew(lua_State* L) {
  const int n = lua_gettop(L);
  int first = 1;
  if (n >= 1 && lua_istable(L, 1)) first = 2;  // called as buffer(...) through __call
  // The new buffer is pushed above the arguments, so their indices stay valid in the loop.
  Buffer* b = NewBuffer(L);
  for (int i = first; i <= n; ++i) {
    const std::string_view s = CheckData(L, i);
    b->Append(L, s.data(), s.size());
  }
  return 1;
}

int BufferReset(lua_State* L) {
  Buffer* b = CheckBuffer(L, 1);
  // Only the length is dropped. The allocated block is kept for the bytes that follow.
  b->size = 0;
  for (int i = 2; i <= lua_gettop(L); ++i) {
    const std::string_view s = CheckData(L, i);
    b->Append(L, s.data(), s.size());
  }
  lua_settop(L, 1);
  return 1;
}

int BufferDelete(lua_State* L) {
  CheckBuffer(L, 1)->Release();
  return 0;
}

int BufferLen(lua_State* L) {
  // Also serves as __len, so #buffer gives the number of bytes.
  lua_pushinteger(L, static_cast<lua_Integer>(CheckBuffer(L, 1)->size));
  return 1;
}

int BufferResult(lua_State* L) {
  Buffer* b = CheckBuffer(L, 1);
  const std::string_view v = RangeArgs(L, std::string_view(reinterpret_cast<const char*>(b->data), b->size), 2);
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}

int BufferToHex(lua_State* L) {
  Buffer* b = CheckBuffer(L, 1);
  PushHex(L, RangeArgs(L, std::string_view(reinterpret_cast<const char*>(b->data), b->size), 2));
  return 1;
}

int BufferToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", lua_topointer(L, 1));
  return 1;
}

const luaL_Reg* BufferMethods() {
  static const luaL_Reg kMethods[] = {
      {"pack", BufferPack},       {"reset", BufferReset},   {"delete", BufferDelete}, {"len", BufferLen},
      {"__len", BufferLen},       {"result", BufferResult}, {"tohex", BufferToHex},   {"__tostring", BufferToString},
      {nullptr, nullptr},
  };
  return kMethods;
}

// ---- pb.slice

SliceView& Current(Slice* s) { return s->views.back(); }

// Copies the selected bytes into the slice, so later changes to the source buffer, or its
// collection, do not affect reading. The two arguments after idx give the optional range.
void ResetSlice(lua_State* L, Slice* s, int idx) {
  s->views.clear();
  s->bytes.clear();
  if (!lua_isnoneornil(L, idx)) {
    const std::string_view v = RangeArgs(L, CheckData(L, idx), idx + 1);
    s->bytes.assign(v.begin(), v.end());
  }
  // The outermost view covers everything and is present even for empty data, since Current takes
  // the last view without testing for one.
  s->views.push_back({0, 0, s->bytes.size()});
}

int SliceNew(lua_State* L) {
  int first = 1;
  if (lua_istable(L, 1)) first = 2;  // through __call
  // Without the padding, a missing i or j would be looked up in the slot where the userdata lands.
  lua_settop(L, first + 2);            // data, i, j stay below the new userdata
  auto* s = static_cast<Slice*>(lua_newuserdata(L, sizeof(Slice)));
  // Constructed before the metatable is attached, so __gc cannot run a destructor on raw memory.
  new (s) Slice();
  EnsureMetatable(L, kSliceMeta, SliceGc, SliceMethods());
  luaL_setmetatable(L, kSliceMeta);
  ResetSlice(L, s, first);
  return 1;
}

int SliceReset(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  ResetSlice(L, s, 2);
  lua_settop(L, 1);
  return 1;
}

int SliceDelete(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  s->bytes.clear();
  s->bytes.shrink_to_fit();
  // One empty view remains, so the other methods still have a current view and treat the slice as
  // being at its end.
  s->views.assign(1, {0, 0, 0});
  return 0;
}

int SliceLen(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  const SliceView& v = Current(s);
  // Counts the unread rest of the current view: after 3 of 10 bytes it is 7.
  lua_pushinteger(L, static_cast<lua_Integer>(v.end - v.pos));
  return 1;
}

int SliceLevel(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  if (lua_isnoneornil(L, 2)) {
    lua_pushinteger(L, static_cast<lua_Integer>(s->views.size()));
    return 1;
  }
  const lua_Integer level = luaL_checkinteger(L, 2);
  // Level 1 is the outermost view. A level out of range gives no results instead of an error.
  if (level < 1 || level > static_cast<lua_Integer>(s->views.size())) return 0;
  const SliceView& v = s->views[static_cast<std::size_t>(level - 1)];
  // positions as 1-based string indices: read position, first byte, last byte
  lua_pushinteger(L, static_cast<lua_Integer>(v.pos + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(v.start + 1));
  // The stored end is a 0-based offset just past the view, which equals the 1-based index of its
  // last byte. Start 2, position 3 and end 7 are returned as 4, 3, 7.
  lua_pushinteger(L, static_cast<lua_Integer>(v.end));
  return 3;
}

// enter(): the next length-prefixed value becomes the view (the outer one moves past it).
// enter(i, j): bytes i..j of the current view become the view.
int SliceEnter(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  SliceView& v = Current(s);
  if (lua_isnoneornil(L, 2)) {
    uint64_t n;
    const uint8_t* base = s->bytes.data();
    const uint8_t* p = ReadVarint(base + v.pos, base + v.end, &n);
    // The length is compared with the bytes left, not added to a pointer, so a huge value cannot
    // overflow.
    if (!p || n > static_cast<uint64_t>(base + v.end - p))
      return luaL_error(L, "no length-prefixed value at offset %d", static_cast<int>(v.pos));
    const std::size_t start = static_cast<std::size_t>(p - base);
    // Must come before push_back, which may move the views and invalidate v. If the prefix 3 is at
    // offset 0, the new view covers offsets 1 to 4 and the outer position becomes 4, just after
    // the value.
    v.pos = start + n;
    s->views.push_back({start, start, start + static_cast<std::size_t>(n)});
  } else {
    // Counted from the start of the view, not from the read position, and the outer position does
    // not move in this form.
    const std::size_t len = v.end - v.start;
    lua_Integer i = luaL_checkinteger(L, 2);
    lua_Integer j = luaL_optinteger(L, 3, -1);
    // Negative positions count from the end: in 10 bytes, -3 becomes 8.
    if (i < 0) i = static_cast<lua_Integer>(len) + i + 1;
    if (j < 0) j = static_cast<lua_Integer>(len) + j + 1;
    if (i < 1) i = 1;
    if (j > static_cast<lua_Integer>(len)) j = static_cast<lua_Integer>(len);
    // A reversed range becomes an empty view: enter(3, 1) sets j to 2, so start and end coincide.
    if (j < i) j = i - 1;
    const std::size_t start = v.start + static_cast<std::size_t>(i - 1);
    s->views.push_back({start, start, v.start + static_cast<std::size_t>(j)});
  }
  lua_settop(L, 1);
  return 1;
}

int SliceLeave(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  // Leaves one level unless told otherwise and stops at the outermost view however large n is. The
  // slice and the remaining depth are returned.
  lua_Integer n = luaL_optinteger(L, 2, 1);
  while (n-- > 0 && s->views.size() > 1) s->views.pop_back();
  lua_settop(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(s->views.size()));
  return 2;
}

int SliceUnpack(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  const char* fmt = luaL_checkstring(L, 2);
  int arg = 3;
  int pushed = 0;
  // The reference holds for the whole loop because nothing in it adds or removes views.
  SliceView& v = Current(s);
  const uint8_t* base = s->bytes.data();
  for (const char* f = fmt; *f; ++f) {
    if (*f == ' ') continue;
    // The format may ask for more values than the default stack has room for, so a slot is
    // requested for each letter.
    luaL_checkstack(L, 1, "slice:unpack");
    const uint8_t* p = base + v.pos;
    const uint8_t* end = base + v.end;
    if (*f == '@') {
      lua_pushinteger(L, static_cast<lua_Integer>(v.pos - v.start + 1));
      ++pushed;
      continue;
    }
    if (*f == '*' || *f == '+') {
      const lua_Integer to = luaL_checkinteger(L, arg++);
      const lua_Integer len = static_cast<lua_Integer>(v.end - v.start);
      // Seeks are relative to the view and clamped to it. In a 10-byte view, '*' with 20 gives 19,
      // cut to 10, which is the end; '+' with a negative number moves back.
      lua_Integer at = *f == '*' ? to - 1 : static_cast<lua_Integer>(v.pos - v.start) + to;
      if (at < 0) at = 0;
      if (at > len) at = len;
      v.pos = v.start + static_cast<std::size_t>(at);
      continue;
    }
    // Stops with one nil after the values read so far and ignores the rest of the format. The
    // position letters are handled above, so they still work at the end.
    if (p == end) {  // the end of the view: nothing more to read
      lua_pushnil(L);
      return pushed + 1;
    }
    const int offset = static_cast<int>(v.pos);
    switch (*f) {
      case 'v': case 'i': case 'u': case 'I': case 'U': case 'j': case 'J': case 'b': {
        uint64_t x;
        // These letters all read a full 64-bit varint and differ only in how they narrow it. Thus
        // the ten-byte form of -1 comes back as -1 with 'i' and as 4294967295 with 'u'.
        const uint8_t* next = ReadVarint(p, end, &x);
        if (!next) return luaL_error(L, "invalid varint at offset %d", offset);
        // The position moves only after a successful read, so an error leaves it on the value that
        // failed.
        v.pos = static_cast<std::size_t>(next - base);
        switch (*f) {
          case 'i': lua_pushinteger(L, static_cast<int32_t>(x)); break;
          case 'u': lua_pushinteger(L, static_cast<uint32_t>(x)); break;
          case 'j': lua_pushinteger(L, UnZigZag32(static_cast<uint32_t>(x))); break;
          case 'J': lua_pushinteger(L, UnZigZag64(x)); break;
          case 'b': lua_pushboolean(L, x != 0); break;
          default: lua_pushinteger(L, static_cast<lua_Integer>(x)); break;
        }
        break;
      }
      case 'd': case 'y': case 'f': {
        if (end - p < 4) return luaL_error(L, "truncated fixed32 at offset %d", offset);
        const uint32_t x = LoadFixed32(p);
        v.pos += 4;
        if (*f == 'f') {
          float fv;
          // Reinterprets the bits through memcpy, since reading the integer through a float
          // pointer would break the aliasing rules.
          std::memcpy(&fv, &x, 4);
          lua_pushnumber(L, fv);
        } else {
          // The same four bytes FF FF FF FF give 4294967295 with 'd' and -1 with 'y'.
          lua_pushinteger(L, *f == 'd' ? static_cast<lua_Integer>(x) : static_cast<int32_t>(x));
        }
        break;
      }
      case 'q': case 'Y': case 'F': {
        if (end - p < 8) return luaL_error(L, "truncated fixed64 at offset %d", offset);
        const uint64_t x = LoadFixed64(p);
        v.pos += 8;
        if (*f == 'F') {
          double dv;
          std::memcpy(&dv, &x, 8);
          lua_pushnumber(L, dv);
        } else {
          // Lua integers are signed, so a fixed64 value of 2^63 or more shows up as negative, with
          // its bits intact.
          lua_pushinteger(L, static_cast<lua_Integer>(x));
        }
        break;
      }
      case 's': {
        uint64_t n;
        const uint8_t* next = ReadVarint(p, end, &n);
        // The length must fit in what is left of the view after the prefix, so a nested value
        // cannot reach past the view.
        if (!next || n > static_cast<uint64_t>(end - next)) return luaL_error(L, "invalid bytes length at offset %d", offset);
        lua_pushlstring(L, reinterpret_cast<const char*>(next), static_cast<std::size_t>(n));
        v.pos = static_cast<std::size_t>(next + n - base);
        break;
      }
      case 'c': {
        const lua_Integer n = luaL_checkinteger(L, arg++);
        if (n < 0 || n > end - p) return luaL_error(L, "not %d bytes left at offset %d", static_cast<int>(n), offset);
        lua_pushlstring(L, reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        v.pos += static_cast<std::size_t>(n);
        break;
      }
      default: return luaL_error(L, "invalid format character '%c'", *f);
    }
    ++pushed;
  }
  return pushed;
}

int SliceResult(lua_State* L) {
  // For a slice, the range counts from the read position of the current view: after two bytes are
  // read, result(1, 1) is the third. The position does not move.
  const std::string_view v = RangeArgs(L, CheckData(L, 1), 2);
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}

int SliceToHex(lua_State* L) {
  PushHex(L, RangeArgs(L, CheckData(L, 1), 2));
  return 1;
}

int SliceToString(lua_State* L) {
  lua_pushfstring(L, "pb.Slice: %p", lua_topointer(L, 1));
  return 1;
}

const luaL_Reg* SliceMethods() {
  static const luaL_Reg kMethods[] = {
      {"unpack", SliceUnpack}, {"enter", SliceEnter},   {"leave", SliceLeave}, {"level", SliceLevel},
      {"reset", SliceReset},   {"delete", SliceDelete}, {"len", SliceLen},     {"__len", SliceLen},
      {"result", SliceResult}, {"tohex", SliceToHex},   {"__tostring", SliceToString},
      {nullptr, nullptr},
  };
  return kMethods;
}

// ---- pb.conv

int ConvEncodeInt32(lua_State* L) { lua_pushinteger(L, static_cast<uint32_t>(ArgInteger(L, 1))); return 1; }
// Reads the low 32 bits as signed, so 4294967295 becomes -1.
int ConvDecodeInt32(lua_State* L) { lua_pushinteger(L, static_cast<int32_t>(ArgInteger(L, 1))); return 1; }
// Keeps the low 32 bits as a non-negative number. This works in both directions, so decode_uint32
// is registered with the same function.
int ConvEncodeUInt32(lua_State* L) { lua_pushinteger(L, static_cast<uint32_t>(ArgInteger(L, 1))); return 1; }
int ConvEncodeSInt32(lua_State* L) { lua_pushinteger(L, ZigZag32(static_cast<int32_t>(ArgInteger(L, 1)))); return 1; }
// Reverses the zigzag step: 3 becomes -2 and 4 becomes 2.
int ConvDecodeSInt32(lua_State* L) { lua_pushinteger(L, UnZigZag32(static_cast<uint32_t>(ArgInteger(L, 1)))); return 1; }
int ConvEncodeSInt64(lua_State* L) { lua_pushinteger(L, static_cast<lua_Integer>(ZigZag64(ArgInteger(L, 1)))); return 1; }
int ConvDecodeSInt64(lua_State* L) { lua_pushinteger(L, UnZigZag64(static_cast<uint64_t>(ArgInteger(L, 1)))); return 1; }
int ConvEncodeFloat(lua_State* L) {
  const double d = luaL_checknumber(L, 1);
  const float f = d > FLT_MAX ? HUGE_VALF : d < -FLT_MAX ? -HUGE_VALF : static_cast<float>(d);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // The bits are pushed as an unsigned number: 1.0 gives 1065353216, which is 0x3F800000.
  lua_pushinteger(L, bits);
  return 1;
}
int ConvDecodeFloat(lua_State* L) {
  const uint32_t bits = static_cast<uint32_t>(ArgInteger(L, 1));
  float f;
  std::memcpy(&f, &bits, 4);
  lua_pushnumber(L, f);
  return 1;
}
int ConvEncodeDouble(lua_State* L) {
  const double d = luaL_checknumber(L, 1);
  // All 64 bits go into a signed Lua integer, so doubles with the sign bit set give negative
  // results.
  lua_Integer bits;
  std::memcpy(&bits, &d, 8);
  lua_pushinteger(L, bits);
  return 1;
}
int ConvDecodeDouble(lua_State* L) {
  const lua_Integer bits = ArgInteger(L, 1);
  double d;
  std::memcpy(&d, &bits, 8);
  lua_pushnumber(L, d);
  return 1;
}

// ---- pb.io

int IoRead(lua_State* L) { return PushFileContents(L, luaL_optstring(L, 1, nullptr)); }

// Writes the arguments from first to the top of the stack. Returns true, or nil, a message and the
// error number; pieces written before a failure stay in the file.
int WriteAll(lua_State* L, FILE* f, int first, const char* what) {
  for (int i = first; i <= lua_gettop(L); ++i) {
    const std::string_view s = CheckData(L, i);
    if (std::fwrite(s.data(), 1, s.size(), f) != s.size()) {
      // Saved at once, because the Lua calls that follow may change errno.
      const int err = errno;
      lua_pushnil(L);
      lua_pushfstring(L, "%s: %s", what, std::strerror(err));
      lua_pushinteger(L, err);
      return 3;
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

int IoWrite(lua_State* L) { return WriteAll(L, stdout, 1, "stdout"); }

int IoDump(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    const int err = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", path, std::strerror(err));
    lua_pushinteger(L, err);
    return 3;
  }
  const int n = WriteAll(L, f, 2, path);
  // Closing flushes the remaining bytes, so a full disk may show up only here. fclose comes first
  // in the condition and so runs after a failed write too, whose own error is then the one
  // returned.
  if (std::fclose(f) != 0 && n == 1) {
    const int err = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", path, std::strerror(err));
    lua_pushinteger(L, err);
    return 3;
  }
  return n;
}

// A submodule table whose __call is `new`, so pb.buffer(...) and pb.buffer.new(...) both work.
int NewModule(lua_State* L, const luaL_Reg* functions, lua_CFunction call) {
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  // Modules that pass null, such as pb.conv and pb.io, get no metatable and cannot be called.
  if (call) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
  }
  return 1;
}

}  // namespace

// Pushes the whole file and returns 1, or pushes nil, a message and the error number and returns
// 3. Callers can return that count directly. A null path reads standard input.
int PushFileContents(lua_State* L, const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : stdin;
  const char* name = path ? path : "stdin";
  if (!f) {
    const int err = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, std::strerror(err));
    lua_pushinteger(L, err);
    return 3;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  std::size_t got;
  do {
    char* p = luaL_prepbuffer(&b);
    got = std::fread(p, 1, LUAL_BUFFERSIZE, f);
    luaL_addsize(&b, got);
  } while (got == LUAL_BUFFERSIZE);
  const bool failed = std::ferror(f) != 0;
  // Taken before fclose, which may overwrite errno. Standard input is left open for later reads.
  const int err = errno;
  if (path) std::fclose(f);
  if (failed) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, std::strerror(err));
    lua_pushinteger(L, err);
    return 3;
  }
  luaL_pushresult(&b);
  return 1;
}

Buffer* NewBuffer(lua_State* L) {
  auto* b = static_cast<Buffer*>(lua_newuserdata(L, sizeof(Buffer)));
  new (b) Buffer();
  // Sets up the metatable if needed, so the encoder can create buffers even when pb.buffer was
  // never opened. The userdata left on the stack owns the memory and must stay reachable while the
  // pointer is used.
  EnsureMetatable(L, kBufferMeta, BufferGc, BufferMethods());
  luaL_setmetatable(L, kBufferMeta);
  return b;
}

Buffer* TestBuffer(lua_State* L, int idx) { return static_cast<Buffer*>(luaL_testudata(L, idx, kBufferMeta)); }
Slice* TestSlice(lua_State* L, int idx) { return static_cast<Slice*>(luaL_testudata(L, idx, kSliceMeta)); }

// The view borrows memory from the string, buffer or slice and holds only while that value lives
// and keeps its contents. Numbers are refused, though Lua could convert them.
std::string_view CheckData(lua_State* L, int idx) {
  std::size_t n;
  if (lua_type(L, idx) == LUA_TSTRING) {
    const char* s = lua_tolstring(L, idx, &n);
    return {s, n};
  }
  if (Buffer* b = TestBuffer(L, idx)) return {reinterpret_cast<const char*>(b->data), b->size};
  if (Slice* s = TestSlice(L, idx)) {
    const SliceView& v = s->views.back();
    // A slice stands for the unread part of its innermost view, not for all its bytes.
    return {reinterpret_cast<const char*>(s->bytes.data()) + v.pos, v.end - v.pos};
  }
  luaL_argerror(L, idx, lua_pushfstring(L, "string, pb.Buffer or pb.Slice expected, got %s", luaL_typename(L, idx)));
  return {};
}

// Works like string.sub, with 1-based positions and negative ones counted from the end. For 10
// bytes, i = -3 without j gives bytes 8 to 10.
std::string_view RangeArgs(lua_State* L, std::string_view data, int idx) {
  const auto len = static_cast<lua_Integer>(data.size());
  lua_Integer i = luaL_optinteger(L, idx, 1);
  lua_Integer j = luaL_optinteger(L, idx + 1, -1);
  // A start before the first byte is moved to 1, so -20 in 10 bytes selects from the beginning.
  if (i < 0) i = i < -len ? 1 : len + i + 1;
  else if (i == 0) i = 1;
  if (j < 0) j = len + j + 1;
  else if (j > len) j = len;
  // j never exceeds the length, so a start past the end also lands here, and substr is not called
  // with an offset that would make it throw.
  if (i > j) return {};
  return data.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

void PushHex(lua_State* L, std::string_view data) {
  static const char kDigits[] = "0123456789ABCDEF";
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (k) luaL_addchar(&b, ' ');
    // Without the unsigned type, bytes from 0x80 up could be negative and index before the digit
    // table. The bytes 01 AB come out as "01 AB", a form that pb.fromhex reads back.
    const auto c = static_cast<unsigned char>(data[k]);
    luaL_addchar(&b, kDigits[c >> 4]);
    luaL_addchar(&b, kDigits[c & 15]);
  }
  luaL_pushresult(&b);
}

}  // namespace tavimoor::pb

using namespace tavimoor::pb;

extern "C" int luaopen_pb_buffer(lua_State* L) {
  const luaL_Reg functions[] = {{"new", BufferNew},   {"pack", BufferPack},     {"reset", BufferReset},
                                {"delete", BufferDelete}, {"len", BufferLen},   {"result", BufferResult},
                                {"tohex", BufferToHex}, {nullptr, nullptr}};
  // The functions are the same ones the methods use, so pb.buffer.len(b) and b:len() do the same.
  EnsureMetatable(L, kBufferMeta, BufferGc, BufferMethods());
  return NewModule(L, functions, BufferNew);
}

extern "C" int luaopen_pb_slice(lua_State* L) {
  const luaL_Reg functions[] = {{"new", SliceNew},     {"unpack", SliceUnpack}, {"enter", SliceEnter},
                                {"leave", SliceLeave}, {"level", SliceLevel},   {"reset", SliceReset},
                                {"delete", SliceDelete}, {"len", SliceLen},     {"result", SliceResult},
                                {"tohex", SliceToHex}, {nullptr, nullptr}};
  EnsureMetatable(L, kSliceMeta, SliceGc, SliceMethods());
  return NewModule(L, functions, SliceNew);
}

extern "C" int luaopen_pb_conv(lua_State* L) {
  const luaL_Reg functions[] = {{"encode_int32", ConvEncodeInt32},   {"decode_int32", ConvDecodeInt32},
                                {"encode_uint32", ConvEncodeUInt32}, {"decode_uint32", ConvEncodeUInt32},
                                {"encode_sint32", ConvEncodeSInt32}, {"decode_sint32", ConvDecodeSInt32},
                                {"encode_sint64", ConvEncodeSInt64}, {"decode_sint64", ConvDecodeSInt64},
                                {"encode_float", ConvEncodeFloat},   {"decode_float", ConvDecodeFloat},
                                {"encode_double", ConvEncodeDouble}, {"decode_double", ConvDecodeDouble},
                                {nullptr, nullptr}};
  return NewModule(L, functions, nullptr);
}

extern "C" int luaopen_pb_io(lua_State* L) {
  const luaL_Reg functions[] = {{"read", IoRead}, {"write", IoWrite}, {"dump", IoDump}, {nullptr, nullptr}};
  return NewModule(L, functions, nullptr);
}
