#pragma once
// Pieces shared by the pb module's files: the byte builder and read cursor behind pb.buffer and
// pb.slice, and how any data argument (string, buffer, slice) is read.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <lua.hpp>

namespace tavimoor::pb {

inline constexpr const char* kBufferMeta = "pb.Buffer";
inline constexpr const char* kSliceMeta = "pb.Slice";

// A growable byte array. Lives inside a Lua userdata, so memory is freed by the collector even
// when an error unwinds past the code that was filling it.
struct Buffer {
  uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;

  // Makes room for n more bytes and returns where they go. Raises a Lua error when out of memory.
  uint8_t* Reserve(lua_State* L, std::size_t n) {
    if (capacity - size < n) Grow(L, n);
    return data + size;
  }
  void Grow(lua_State* L, std::size_t n);
  void Append(lua_State* L, const void* bytes, std::size_t n);
  void Release();
};

struct SliceView {
  std::size_t start, pos, end;
};

// Owns a copy of its bytes; views nest (enter/leave), the last one is the current.
struct Slice {
  std::vector<uint8_t> bytes;
  std::vector<SliceView> views;
};

Buffer* NewBuffer(lua_State* L);  // pushes a new empty pb.Buffer
Buffer* TestBuffer(lua_State* L, int idx);
Slice* TestSlice(lua_State* L, int idx);

// The bytes of a data argument: a string, a pb.Buffer, or a pb.Slice (its current view from the
// read position). Raises a Lua error for anything else.
std::string_view CheckData(lua_State* L, int idx);
// Clamps the optional [i, j] arguments at idx, idx+1 like string.sub, and applies them to data.
std::string_view RangeArgs(lua_State* L, std::string_view data, int idx);
void PushHex(lua_State* L, std::string_view data);

// Pushes the whole content of the file at path (standard input for nullptr) and returns 1, or
// pushes nil, "path: reason", errno and returns 3.
int PushFileContents(lua_State* L, const char* path);

}  // namespace tavimoor::pb
