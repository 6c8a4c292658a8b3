/*
 * Turns a serialized protobuf descriptor set into a table of message and enum types that can be
 * looked up by name. Load first parses the bytes through Reader into plain Proto structures, then
 * declares each type through Ref, and last fills in the fields, turning type names into Type
 * pointers. A Type is created once per full name and refilled in place by later loads, so pointers
 * held by other types' fields stay good. The lookup tables inside a Type store positions in its
 * vectors, so Index must run after a change to fields or values.
 */
#include "script/pb/TypeDb.h"

#include <algorithm>

#include "script/pb/Wire.h"

namespace tavimoor::pb {

// The table is indexed by the descriptor's type number, so its order must follow the FieldType
// values. Type 0 and numbers past sint64 both give "?".
const char* FieldTypeName(FieldType type) {
  static const char* const kNames[] = {"?", "double", "float", "int64", "uint64", "int32", "fixed64", "fixed32",
                                       "bool", "string", "group", "message", "bytes", "uint32", "enum",
                                       "sfixed32", "sfixed64", "sint32", "sint64"};
  return type <= kTypeSInt64 ? kNames[type] : "?";
}

// Asks the referenced type at call time, so the answer follows the entry type if that is loaded or
// reloaded later.
bool Field::IsMap() const { return label == kLabelRepeated && type == kTypeMessage && ref && ref->isMapEntry; }

// The result points into the fields vector, so it must not be kept across Index, ClearField or a
// reload of the type.
const Field* Type::FindField(std::string_view name) const {
  const auto it = fieldsByName.find(name);
  return it == fieldsByName.end() ? nullptr : &fields[it->second];
}
// valuesByNumber holds small numbers as well as large and negative ones, so this works for any
// number. Where several names share a number, it returns the one declared first.
const EnumValue* Type::FindSparseValue(int32_t number) const {
  const auto it = valuesByNumber.find(number);
  return it == valuesByNumber.end() ? nullptr : &values[it->second];
}
const EnumValue* Type::FindValue(std::string_view name) const {
  const auto it = valuesByName.find(name);
  return it == valuesByName.end() ? nullptr : &values[it->second];
}

// Rebuilds everything derived from fields and values. Dense tables store position + 1 so that 0
// can mean "none": fields numbered 5 and 2 are sorted to 2, 5, giving byNumber[2] = 1 and
// byNumber[5] = 2. Numbers from 1024 up go to sparse, which stores the plain position.
void Type::Index() {
  std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.number < b.number; });
  // Members are positions in the sorted fields, so the lists can only be filled after the sort.
  for (Oneof& o : oneofs) o.members.clear();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].oneof >= 0) oneofs[static_cast<std::size_t>(fields[i].oneof)].members.push_back(static_cast<uint16_t>(i));
  byNumber.clear();
  sparse.clear();
  fieldsByName.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const uint32_t n = fields[i].number;
    if (n < 1024) {
      if (byNumber.size() <= n) byNumber.resize(n + 1, 0);
      byNumber[n] = static_cast<int16_t>(i + 1);
    } else {
      sparse[n] = static_cast<int>(i);
    }
    fieldsByName.emplace(fields[i].name, static_cast<int>(i));
  }
  valuesByNumber.clear();
  valuesByName.clear();
  denseValues.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int32_t n = values[i].number;
    // emplace fails for a number already seen, so an alias leaves both tables on the first name.
    // With values numbered 0, 1, 1 denseValues ends as {1, 2}. Negative numbers are found through
    // valuesByNumber only.
    if (valuesByNumber.emplace(n, static_cast<int>(i)).second && n >= 0 && n < 1024) {
      if (denseValues.size() <= static_cast<std::size_t>(n)) denseValues.resize(static_cast<std::size_t>(n) + 1, 0);
      denseValues[static_cast<std::size_t>(n)] = static_cast<int16_t>(i + 1);
    }
    valuesByName.emplace(values[i].name, static_cast<int>(i));
  }
}

// Empties the contents but keeps the object and its names, since fields of other types may point
// here. Index on the empty vectors then clears the lookup tables too.
void Type::Clear() {
  defined = false;
  isMapEntry = false;
  fields.clear();
  values.clear();
  oneofs.clear();
  Index();
}

// Accepts the name with or without its leading dot. A type that is merely referred to has an entry
// as well, so the defined flag is checked before it is returned.
Type* TypeDb::Find(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const auto it = m_ByName.find(name);
  return it != m_ByName.end() && it->second->defined ? it->second : nullptr;
}

// Returns the entry for a name, creating it if needed. fullName must start with a dot: ".a.b.C" is
// stored under the key "a.b.C" with baseName "C". The kind is used only for a new entry; an
// existing one is returned with whatever kind it has.
Type* TypeDb::Ref(std::string_view fullName, Type::Kind kind) {
  std::string_view key = fullName.substr(1);
  if (const auto it = m_ByName.find(key); it != m_ByName.end()) return it->second;
  auto type = std::make_unique<Type>();
  type->fullName = std::string(fullName);
  const std::size_t dot = type->fullName.rfind('.');
  type->baseName = type->fullName.substr(dot + 1);
  type->kind = kind;
  Type* raw = type.get();
  m_Types.push_back(std::move(type));
  // The key is taken from the Type's own string, not from the argument, which may not outlive the
  // call. The Type is on the heap, so raw stays valid when m_Types grows.
  m_ByName.emplace(std::string_view(raw->fullName).substr(1), raw);
  return raw;
}

// Erasing shifts the later fields down by one, so the stored positions are wrong until Index has
// run.
bool TypeDb::ClearField(Type* type, std::string_view name) {
  const auto it = std::find_if(type->fields.begin(), type->fields.end(), [&](const Field& f) { return f.name == name; });
  if (it == type->fields.end()) return false;
  type->fields.erase(it);
  type->Index();
  return true;
}

// ---- Reading descriptor protos. Everything is parsed into plain structures first, so that a
// malformed set changes nothing.
namespace {

// The offset counts from the start of the whole set, even when thrown deep inside a nested
// message.
struct ParseError {
  std::size_t offset;
};

// A bounded cursor over bytes it does not own. Sub-readers narrow the end but share m_Begin, which
// keeps Offset absolute.
class Reader {
public:
  Reader(const uint8_t* begin, const uint8_t* p, const uint8_t* end) : m_Begin(begin), m_P(p), m_End(end) {}
  bool Done() const { return m_P >= m_End; }
  std::size_t Offset() const { return static_cast<std::size_t>(m_P - m_Begin); }

  uint64_t Varint() {
    uint64_t v;
    const uint8_t* next = ReadVarint(m_P, m_End, &v);
    // m_P has not moved yet, so the error points at the first byte of the bad varint.
    if (!next) throw ParseError{Offset()};
    m_P = next;
    return v;
  }
  // Reads a tag; returns false at the end of input.
  bool Tag(uint32_t* number, uint32_t* wire) {
    if (Done()) return false;
    const std::size_t at = Offset();
    const uint64_t tag = Varint();
    *number = static_cast<uint32_t>(tag >> 3);
    *wire = static_cast<uint32_t>(tag & 7);
    // Field number 0 is not valid in protobuf, and a tag must fit in 32 bits. For example, tag
    // byte 0x12 splits into number 2 and wire type 2.
    if (*number == 0 || tag > 0xffffffffull) throw ParseError{at};
    return true;
  }
  Reader Sub() {
    const std::size_t at = Offset();
    const uint64_t n = Varint();
    // The length is compared with the bytes left before any pointer is formed, so a huge length
    // cannot run past the end or wrap. The parent then moves past the whole range, whether or not
    // the sub-reader gets read.
    if (n > static_cast<uint64_t>(m_End - m_P)) throw ParseError{at};
    Reader r(m_Begin, m_P, m_P + n);
    m_P += n;
    return r;
  }
  std::string String() {
    Reader r = Sub();
    return std::string(reinterpret_cast<const char*>(r.m_P), static_cast<std::size_t>(r.m_End - r.m_P));
  }
  void Skip(uint32_t wire, int depth = 0) {
    const std::size_t at = Offset();
    switch (wire) {
      case kVarint: Varint(); return;
      case kFixed64: Advance(8, at); return;
      case kFixed32: Advance(4, at); return;
      case kLengthDelimited: Sub(); return;
      // A group has no length, so its fields are skipped one by one until an end-group tag. The
      // depth limit bounds the recursion on hostile nesting, and input that ends before the end
      // tag is an error.
      case kStartGroup: {
        if (depth > 64) throw ParseError{at};
        uint32_t n, w;
        while (Tag(&n, &w)) {
          if (w == kEndGroup) return;
          Skip(w, depth + 1);
        }
        throw ParseError{Offset()};
      }
      default: throw ParseError{at};
    }
  }
  // A field expected as `wire`; anything else is a malformed descriptor.
  void Expect(uint32_t got, uint32_t wire) {
    if (got != wire) throw ParseError{Offset()};
  }

private:
  void Advance(std::size_t n, std::size_t at) {
    if (static_cast<std::size_t>(m_End - m_P) < n) throw ParseError{at};
    m_P += n;
  }
  const uint8_t* m_Begin;
  const uint8_t* m_P;
  const uint8_t* m_End;
};

// Holds a field as the descriptor states it, before names are resolved. A type of 0 means the
// descriptor gave none, and Load then takes it from the type referred to.
struct FieldProto {
  std::string name, typeName, defaultValue;
  uint32_t number = 0;
  int type = 0, label = kLabelOptional;
  bool hasDefault = false, proto3Optional = false;
  int oneof = -1;
  int packed = -1;  // -1: not said
};
struct EnumProto {
  std::string name;
  std::vector<EnumValue> values;
};
struct MessageProto {
  std::string name;
  std::vector<FieldProto> fields;
  std::vector<MessageProto> nested;
  std::vector<EnumProto> enums;
  std::vector<std::string> oneofs;
  bool mapEntry = false;
};
struct FileProto {
  std::string package, syntax;
  std::vector<MessageProto> messages;
  std::vector<EnumProto> enums;
};

// More lenient than ParseField: a known field with an unexpected wire type is skipped, not
// reported. The inner loop may reuse n and w because the outer loop reads a new tag before using
// them again.
EnumProto ParseEnum(Reader r) {
  EnumProto e;
  uint32_t n, w;
  while (r.Tag(&n, &w)) {
    if (n == 1 && w == kLengthDelimited) {
      e.name = r.String();
    } else if (n == 2 && w == kLengthDelimited) {
      Reader v = r.Sub();
      EnumValue value;
      while (v.Tag(&n, &w)) {
        if (n == 1 && w == kLengthDelimited) value.name = v.String();
        else if (n == 2 && w == kVarint) value.number = static_cast<int32_t>(v.Varint());
        else v.Skip(w);
      }
      e.values.push_back(std::move(value));
    } else {
      r.Skip(w);
    }
  }
  return e;
}

// Descriptor fields may arrive in any order, so the checks on the finished field wait until after
// the loop.
FieldProto ParseField(Reader r) {
  FieldProto f;
  uint32_t n, w;
  while (r.Tag(&n, &w)) {
    switch (n) {
      case 1: r.Expect(w, kLengthDelimited); f.name = r.String(); break;
      case 3: r.Expect(w, kVarint); f.number = static_cast<uint32_t>(r.Varint()); break;
      case 4: r.Expect(w, kVarint); f.label = static_cast<int>(r.Varint()); break;
      case 5: r.Expect(w, kVarint); f.type = static_cast<int>(r.Varint()); break;
      case 6: r.Expect(w, kLengthDelimited); f.typeName = r.String(); break;
      case 7: r.Expect(w, kLengthDelimited); f.defaultValue = r.String(); f.hasDefault = true; break;
      case 9: {
        r.Expect(w, kVarint);
        const uint64_t index = r.Varint();
        // Load stores the oneof index in an int16_t, so larger values are refused here.
        if (index > 0x7fff) throw ParseError{r.Offset()};
        f.oneof = static_cast<int>(index);
        break;
      }
      case 17: r.Expect(w, kVarint); f.proto3Optional = r.Varint() != 0; break;
      case 8: {  // FieldOptions: packed = 2
        r.Expect(w, kLengthDelimited);
        Reader o = r.Sub();
        while (o.Tag(&n, &w)) {
          // The comparison yields 0 or 1, which keeps an explicit false apart from the -1 for "not
          // said".
          if (n == 2 && w == kVarint) f.packed = o.Varint() != 0;
          else o.Skip(w);
        }
        break;
      }
      default: r.Skip(w);
    }
  }
  // 536870911 is 2^29 - 1, the largest field number protobuf allows.
  if (f.name.empty() || f.number == 0 || f.number > 536870911u) throw ParseError{r.Offset()};
  if (f.type < 0 || f.type > kTypeSInt64 || f.label < kLabelOptional || f.label > kLabelRepeated) throw ParseError{r.Offset()};
  // These types mean nothing without a name to refer to, and a missing type can only be worked out
  // from one.
  if ((f.type == 0 || f.type == kTypeMessage || f.type == kTypeEnum || f.type == kTypeGroup) && f.typeName.empty())
    throw ParseError{r.Offset()};
  return f;
}

MessageProto ParseMessage(Reader r, int depth) {
  // Each nested message costs one level of recursion, so the limit protects the native stack.
  if (depth > 64) throw ParseError{r.Offset()};
  MessageProto m;
  uint32_t n, w;
  while (r.Tag(&n, &w)) {
    switch (n) {
      case 1: r.Expect(w, kLengthDelimited); m.name = r.String(); break;
      case 2: r.Expect(w, kLengthDelimited); m.fields.push_back(ParseField(r.Sub())); break;
      case 3: r.Expect(w, kLengthDelimited); m.nested.push_back(ParseMessage(r.Sub(), depth + 1)); break;
      case 4: r.Expect(w, kLengthDelimited); m.enums.push_back(ParseEnum(r.Sub())); break;
      case 8: {  // OneofDescriptorProto: name = 1
        r.Expect(w, kLengthDelimited);
        Reader o = r.Sub();
        std::string name;
        while (o.Tag(&n, &w)) {
          if (n == 1 && w == kLengthDelimited) name = o.String();
          else o.Skip(w);
        }
        m.oneofs.push_back(std::move(name));
        break;
      }
      case 7: {  // MessageOptions: map_entry = 7
        r.Expect(w, kLengthDelimited);
        Reader o = r.Sub();
        while (o.Tag(&n, &w)) {
          if (n == 7 && w == kVarint) m.mapEntry = o.Varint() != 0;
          else o.Skip(w);
        }
        break;
      }
      default: r.Skip(w);
    }
  }
  if (m.name.empty()) throw ParseError{r.Offset()};
  // Checked after the loop because oneof declarations can follow the fields that use them. Load
  // indexes its oneof tables with this number without a further check; -1, for no oneof, passes.
  for (const FieldProto& f : m.fields)
    if (f.oneof >= static_cast<int>(m.oneofs.size())) throw ParseError{r.Offset()};
  return m;
}

FileProto ParseFile(Reader r) {
  FileProto f;
  uint32_t n, w;
  while (r.Tag(&n, &w)) {
    switch (n) {
      case 2: r.Expect(w, kLengthDelimited); f.package = r.String(); break;
      case 4: r.Expect(w, kLengthDelimited); f.messages.push_back(ParseMessage(r.Sub(), 0)); break;
      case 5: r.Expect(w, kLengthDelimited); f.enums.push_back(ParseEnum(r.Sub())); break;
      case 12: r.Expect(w, kLengthDelimited); f.syntax = r.String(); break;
      default: r.Skip(w);
    }
  }
  return f;
}

// One declared message whose fields are still to be built. proto points into Load's files vector,
// which must stay unchanged until the last pass is done.
struct Pending {
  Type* type;
  std::string scope;  // full name of the message, for resolving relative type names
  const MessageProto* proto;
  bool proto3;
};

}  // namespace

// On failure returns false with the offset of the error; on success, true with the size of the
// input.
TypeDb::LoadResult TypeDb::Load(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  std::vector<FileProto> files;
  try {
    Reader r(begin, begin, begin + bytes.size());
    uint32_t n, w;
    while (r.Tag(&n, &w)) {
      if (n == 1 && w == kLengthDelimited) files.push_back(ParseFile(r.Sub()));
      else r.Skip(w);
    }
  } catch (const ParseError& e) {
    return {false, e.offset};
  }

  // Declare every message and enumeration first, so that fields can point at types declared later.
  std::vector<Pending> pending;
  auto declareEnum = [&](const std::string& scope, const EnumProto& e) {
    Type* t = Ref(scope + "." + e.name, Type::kEnum);
    t->Clear();
    // Ref may have returned an entry made earlier by a mere reference, with a different kind, so
    // the kind is set again here.
    t->kind = Type::kEnum;
    t->defined = true;
    t->values = e.values;
    t->Index();
  };
  // A lambda cannot name itself, so it is passed in as self to recurse into nested messages.
  auto declareMessage = [&](auto& self, const std::string& scope, const MessageProto& m, bool proto3) -> void {
    const std::string full = scope + "." + m.name;
    Type* t = Ref(full, Type::kMessage);
    t->Clear();
    t->kind = Type::kMessage;
    t->defined = true;
    t->isMapEntry = m.mapEntry;
    t->proto3 = proto3;
    pending.push_back({t, full, &m, proto3});
    for (const auto& e : m.enums) declareEnum(full, e);
    for (const auto& nested : m.nested) self(self, full, nested, proto3);
  };
  for (const auto& file : files) {
    // Scopes are either empty or start with a dot, so that scope + "." + name always has the form
    // Ref needs.
    const std::string scope = file.package.empty() ? "" : "." + file.package;
    const bool proto3 = file.syntax == "proto3";
    for (const auto& e : file.enums) declareEnum(scope, e);
    for (const auto& m : file.messages) declareMessage(declareMessage, scope, m, proto3);
  }

  auto resolve = [&](const std::string& scope, const std::string& name, Type::Kind kind) -> Type* {
    if (!name.empty() && name.front() == '.') return Ref(name, kind);
    // Relative name: innermost enclosing scope first, as protoc resolves them.
    std::string s = scope;
    // For scope ".a.b.M" and name "T" this tries a.b.M.T, a.b.T, a.T and then T. Entries that are
    // not defined yet match too.
    for (;;) {
      const std::string candidate = s + "." + name;
      if (const auto it = m_ByName.find(std::string_view(candidate).substr(1)); it != m_ByName.end()) return it->second;
      if (s.empty()) break;
      s.erase(s.rfind('.'));
    }
    // Nothing matched, so an entry is made at the root; a later load that defines this name fills
    // in the same object.
    return Ref("." + name, kind);
  };
  for (const Pending& p : pending) {
    // A proto3 `optional` field sits alone in a oneof made up for it; that one is no real oneof.
    std::vector<int> oneofIndex(p.proto->oneofs.size(), -1);
    for (const FieldProto& fp : p.proto->fields) {
      // Maps descriptor oneof indexes to positions in type->oneofs, adding each oneof at its first
      // real member. With oneofs {"_x", "pick"}, where _x was made up for an optional field, the
      // map is {-1, 0}.
      if (fp.oneof < 0 || fp.proto3Optional || oneofIndex[static_cast<std::size_t>(fp.oneof)] >= 0) continue;
      oneofIndex[static_cast<std::size_t>(fp.oneof)] = static_cast<int>(p.type->oneofs.size());
      p.type->oneofs.push_back({p.proto->oneofs[static_cast<std::size_t>(fp.oneof)], {}});
    }
    for (const FieldProto& fp : p.proto->fields) {
      Field f;
      f.name = fp.name;
      f.number = fp.number;
      f.label = static_cast<Label>(fp.label);
      f.hasDefault = fp.hasDefault;
      f.defaultValue = fp.defaultValue;
      if (!fp.typeName.empty()) {
        f.ref = resolve(p.scope, fp.typeName, fp.type == kTypeEnum ? Type::kEnum : Type::kMessage);
        // With no type given, the kind of the referenced type decides between enum and message.
        f.type = fp.type ? static_cast<FieldType>(fp.type) : (f.ref->kind == Type::kEnum ? kTypeEnum : kTypeMessage);
      } else {
        f.type = static_cast<FieldType>(fp.type);
      }
      const bool scalar = f.type != kTypeString && f.type != kTypeBytes && !f.IsMessage();
      // An explicit packed option wins; without one, repeated scalars, enums included, are packed
      // in proto3 and not in proto2.
      if (f.label == kLabelRepeated && scalar) f.packed = fp.packed == -1 ? p.proto3 : fp.packed == 1;
      // A singular proto2 field always tracks presence; a proto3 one does so only if marked
      // optional or placed in a oneof.
      f.explicitPresence = f.label != kLabelRepeated && (!p.proto3 || fp.proto3Optional || fp.oneof >= 0);
      f.checkUtf8 = p.proto3 && f.type == kTypeString;
      if (fp.oneof >= 0 && !fp.proto3Optional) f.oneof = static_cast<int16_t>(oneofIndex[static_cast<std::size_t>(fp.oneof)]);
      p.type->fields.push_back(std::move(f));
    }
    // Runs once all fields are in place with their oneof numbers set, since it sorts them and
    // builds the member lists from those numbers.
    p.type->Index();
  }
  return {true, bytes.size()};
}

}  // namespace tavimoor::pb
