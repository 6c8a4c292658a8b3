#pragma once
// The types the Lua pb module knows: messages and enumerations read from FileDescriptorSet bytes.
// Knows nothing of Lua; the module keeps Lua-side data (interned names, defaults, hooks) beside it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavimoor::pb {

// Numbering of FieldDescriptorProto.Type.
enum FieldType : uint8_t {
  kTypeDouble = 1, kTypeFloat, kTypeInt64, kTypeUInt64, kTypeInt32, kTypeFixed64, kTypeFixed32, kTypeBool,
  kTypeString, kTypeGroup, kTypeMessage, kTypeBytes, kTypeUInt32, kTypeEnum, kTypeSFixed32, kTypeSFixed64,
  kTypeSInt32, kTypeSInt64,
};
enum Label : uint8_t { kLabelOptional = 1, kLabelRequired = 2, kLabelRepeated = 3 };

const char* FieldTypeName(FieldType type);  // "int32", "message", ...
// The unpacked wire type of a value of this type (WireType numbering).
inline uint32_t WireTypeOf(FieldType type) {
  switch (type) {
    case kTypeDouble: case kTypeFixed64: case kTypeSFixed64: return 1;
    case kTypeFloat: case kTypeFixed32: case kTypeSFixed32: return 5;
    case kTypeString: case kTypeBytes: case kTypeMessage: return 2;
    case kTypeGroup: return 3;
    default: return 0;
  }
}

struct Type;

struct Field {
  std::string name;
  uint32_t number = 0;
  FieldType type = kTypeInt32;
  Label label = kLabelOptional;
  bool packed = false;            // repeated scalar written as one length-delimited run
  bool explicitPresence = false;  // proto2 singular, proto3 `optional`, oneof member: no zero skipping
  bool checkUtf8 = false;         // a proto3 string: decoded text must be valid UTF-8
  int16_t oneof = -1;             // index into Type::oneofs, or -1 (a proto3 `optional` is in none)
  bool hasDefault = false;
  std::string defaultValue;       // the declared default, in descriptor text form
  Type* ref = nullptr;            // message, group or enum type
  int nameSlot = 0;               // set by the module: where its interned name lives

  bool IsMap() const;
  bool IsMessage() const { return type == kTypeMessage || type == kTypeGroup; }
};

struct EnumValue {
  std::string name;
  int32_t number = 0;
  int nameSlot = 0;
  const void* nameKey = nullptr;  // set by the module: identity of its interned name
};

// The members of one oneof, as indexes into Type::fields (ascending field number).
struct Oneof {
  std::string name;
  std::vector<uint16_t> members;
};

struct Type {
  enum Kind : uint8_t { kMessage, kEnum };

  std::string fullName;  // with the leading dot: ".pb_game.Account"
  std::string baseName;  // "Account"
  Kind kind = kMessage;
  bool defined = false;  // false: only referenced so far, or cleared
  bool isMapEntry = false;
  bool proto3 = false;

  std::vector<Field> fields;  // ascending field number
  std::vector<EnumValue> values;  // declaration order
  std::vector<Oneof> oneofs;      // in the order of their first members; proto3 `optional` makes none

  const Field* FindField(uint32_t number) const {
    if (number < byNumber.size()) {
      const int16_t i = byNumber[number];
      return i ? &fields[i - 1] : nullptr;
    }
    const auto it = sparse.find(number);
    return it == sparse.end() ? nullptr : &fields[it->second];
  }
  const Field* FindField(std::string_view name) const;
  const EnumValue* FindValue(int32_t number) const {
    if (number >= 0 && static_cast<std::size_t>(number) < denseValues.size()) {
      const int16_t i = denseValues[static_cast<std::size_t>(number)];
      return i ? &values[i - 1] : nullptr;
    }
    return FindSparseValue(number);
  }
  const EnumValue* FindValue(std::string_view name) const;

  // Rebuilds the lookup tables after `fields` or `values` changed.
  void Index();
  void Clear();

private:
  const EnumValue* FindSparseValue(int32_t number) const;

  std::vector<int16_t> byNumber;  // number -> index + 1, for small numbers
  std::unordered_map<uint32_t, int> sparse;
  std::unordered_map<std::string_view, int> fieldsByName;
  std::vector<int16_t> denseValues;  // number -> index + 1, for small non-negative numbers
  std::unordered_map<int32_t, int> valuesByNumber;  // first declared name wins
  std::unordered_map<std::string_view, int> valuesByName;
};

class TypeDb {
public:
  struct LoadResult {
    bool ok;
    std::size_t offset;  // bytes read on success; where parsing failed otherwise
  };

  // Adds or replaces the types of every file in a FileDescriptorSet. Nothing changes on failure.
  LoadResult Load(std::string_view bytes);

  // A defined type by full name, with or without the leading dot.
  Type* Find(std::string_view name) const;
  // Every type ever named, in the order first met (undefined ones included).
  const std::deque<std::unique_ptr<Type>>& All() const { return m_Types; }

  // Forgets a type's contents; fields of other types that reference it keep pointing at it.
  void ClearType(Type* type) { type->Clear(); }
  bool ClearField(Type* type, std::string_view name);

private:
  Type* Ref(std::string_view fullName, Type::Kind kind);

  std::deque<std::unique_ptr<Type>> m_Types;  // stable addresses: fields point into it
  std::unordered_map<std::string_view, Type*> m_ByName;  // key without the leading dot
};

}  // namespace tavimoor::pb
