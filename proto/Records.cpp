/*
 * Handles protobuf records through descriptors and reflection, so the same functions serve every
 * message type without code for its fields. A type name leads to a descriptor, the descriptor to a
 * prototype, and the prototype to a new record that the caller owns. Comparison and hashing walk
 * the fields in descriptor order and recurse into nested records; both treat maps as unordered,
 * floats as bit patterns and unknown fields as bytes, and they must change together so that equal
 * records keep equal hashes. Encoding first replaces certain negative zeros, working on a copy so
 * that the caller's record stays as it was.
 */
#include "proto/Records.h"

#include <cstring>
#include <functional>
#include <vector>

#include <google/protobuf/util/json_util.h>

#include "proto/pb_game.pb.h"

namespace tavimoor::proto {
namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

const gp::FileDescriptor* SchemaFile() {
  static const gp::FileDescriptor* file = pb_game::Account::descriptor()->file();
  return file;
}

// Gives the bit pattern of a float or double, for instance 0x3f800000 for 1.0f. Compared this way
// a NaN equals a NaN with the same bits, and -0.0 differs from 0.0, the reverse of == on both
// counts. Any size other than 4 is taken to be 8 bytes.
template <typename T>
auto Bits(T v) {
  if constexpr (sizeof(T) == 4) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  } else {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
  }
}

// Compares one value of field f in two records of the same type. The index i counts only for a
// repeated field; callers pass -1 for a singular one. Message fields yield false here, so callers
// must send those to RecordsEqual.
bool ScalarEqual(const gp::Message& a, const gp::Message& b, const FD* f, int i) {
  const gp::Reflection* ra = a.GetReflection();
  const gp::Reflection* rb = b.GetReflection();
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: return rep ? ra->GetRepeatedInt32(a, f, i) == rb->GetRepeatedInt32(b, f, i) : ra->GetInt32(a, f) == rb->GetInt32(b, f);
    case FD::CPPTYPE_INT64: return rep ? ra->GetRepeatedInt64(a, f, i) == rb->GetRepeatedInt64(b, f, i) : ra->GetInt64(a, f) == rb->GetInt64(b, f);
    case FD::CPPTYPE_UINT32: return rep ? ra->GetRepeatedUInt32(a, f, i) == rb->GetRepeatedUInt32(b, f, i) : ra->GetUInt32(a, f) == rb->GetUInt32(b, f);
    case FD::CPPTYPE_UINT64: return rep ? ra->GetRepeatedUInt64(a, f, i) == rb->GetRepeatedUInt64(b, f, i) : ra->GetUInt64(a, f) == rb->GetUInt64(b, f);
    case FD::CPPTYPE_BOOL: return rep ? ra->GetRepeatedBool(a, f, i) == rb->GetRepeatedBool(b, f, i) : ra->GetBool(a, f) == rb->GetBool(b, f);
    case FD::CPPTYPE_ENUM: return rep ? ra->GetRepeatedEnumValue(a, f, i) == rb->GetRepeatedEnumValue(b, f, i) : ra->GetEnumValue(a, f) == rb->GetEnumValue(b, f);
    case FD::CPPTYPE_FLOAT: return rep ? Bits(ra->GetRepeatedFloat(a, f, i)) == Bits(rb->GetRepeatedFloat(b, f, i)) : Bits(ra->GetFloat(a, f)) == Bits(rb->GetFloat(b, f));
    case FD::CPPTYPE_DOUBLE: return rep ? Bits(ra->GetRepeatedDouble(a, f, i)) == Bits(rb->GetRepeatedDouble(b, f, i)) : Bits(ra->GetDouble(a, f)) == Bits(rb->GetDouble(b, f));
    case FD::CPPTYPE_STRING: {
      // Reflection may return a reference into the record or fill the scratch string and return
      // that. Each side needs its own scratch, or both references could end up naming the same
      // string.
      std::string sa, sb;
      return rep ? ra->GetRepeatedStringReference(a, f, i, &sa) == rb->GetRepeatedStringReference(b, f, i, &sb)
                 : ra->GetStringReference(a, f, &sa) == rb->GetStringReference(b, f, &sb);
    }
    case FD::CPPTYPE_MESSAGE: break;
  }
  return false;
}

// Folds v into h. The result depends on the order of the calls, so swapped elements of a repeated
// field normally change the hash. Unsigned overflow simply wraps.
std::size_t Mix(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// Must stay in step with ScalarEqual: values equal there have to hash alike here, which is why
// floats and doubles are hashed by their bits too. The index follows the same convention.
std::size_t ScalarHash(const gp::Message& m, const FD* f, int i) {
  const gp::Reflection* r = m.GetReflection();
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: return std::hash<int32_t>{}(rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f));
    case FD::CPPTYPE_INT64: return std::hash<int64_t>{}(rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f));
    case FD::CPPTYPE_UINT32: return std::hash<uint32_t>{}(rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f));
    case FD::CPPTYPE_UINT64: return std::hash<uint64_t>{}(rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f));
    case FD::CPPTYPE_BOOL: return (rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f)) ? 1 : 2;
    case FD::CPPTYPE_ENUM: return std::hash<int>{}(rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f));
    case FD::CPPTYPE_FLOAT: return std::hash<uint32_t>{}(Bits(rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f)));
    case FD::CPPTYPE_DOUBLE: return std::hash<uint64_t>{}(Bits(rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f)));
    case FD::CPPTYPE_STRING: {
      std::string s;
      return std::hash<std::string>{}(rep ? r->GetRepeatedStringReference(m, f, i, &s) : r->GetStringReference(m, f, &s));
    }
    case FD::CPPTYPE_MESSAGE: break;
  }
  return 0;
}

bool ElementEqual(const gp::Message& a, const gp::Message& b, const FD* f, int i) {
  if (f->cpp_type() != FD::CPPTYPE_MESSAGE) return ScalarEqual(a, b, f, i);
  return RecordsEqual(a.GetReflection()->GetRepeatedMessage(a, f, i), b.GetReflection()->GetRepeatedMessage(b, f, i));
}

// Map fields are repeated entry records through reflection; a later entry with the same key wins,
// as it does when the map is built from the wire.
bool MapsEqual(const gp::Message& a, const gp::Message& b, const FD* f) {
  const gp::Reflection* ra = a.GetReflection();
  const gp::Reflection* rb = b.GetReflection();
  const FD* key = f->message_type()->map_key();
  const FD* value = f->message_type()->map_value();
  // Reduces the entries to one per key, overwriting in place: (1,a), (2,b), (1,c) becomes (1,c),
  // (2,b). The pointers refer to entries inside the record, so they hold only while it is
  // unchanged. The search is linear per entry, so the cost grows with the square of the map's
  // size.
  auto lastByKey = [&](const gp::Message& m, const gp::Reflection* r) {
    std::vector<const gp::Message*> entries;
    const int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) {
      const gp::Message& e = r->GetRepeatedMessage(m, f, i);
      bool replaced = false;
      for (auto& kept : entries) {
        if (ScalarEqual(*kept, e, key, -1)) {
          kept = &e;
          replaced = true;
          break;
        }
      }
      if (!replaced) entries.push_back(&e);
    }
    return entries;
  };
  const auto ea = lastByKey(a, ra);
  const auto eb = lastByKey(b, rb);
  // Keys are unique on both sides by now, so with equal sizes it is enough to find each key of a
  // in b; b cannot hold an extra one.
  if (ea.size() != eb.size()) return false;
  for (const gp::Message* x : ea) {
    const gp::Message* match = nullptr;
    for (const gp::Message* y : eb) {
      if (ScalarEqual(*x, *y, key, -1)) {
        match = y;
        break;
      }
    }
    if (!match) return false;
    const bool sameValue = value->cpp_type() == FD::CPPTYPE_MESSAGE
                               ? RecordsEqual(x->GetReflection()->GetMessage(*x, value), match->GetReflection()->GetMessage(*match, value))
                               : ScalarEqual(*x, *match, value, -1);
    if (!sameValue) return false;
  }
  return true;
}

// Serialises the fields the schema does not know, so that records differing only in those still
// compare and hash as different.
std::string UnknownBytes(const gp::Message& m) {
  std::string out;
  m.GetReflection()->GetUnknownFields(m).SerializeToString(&out);
  return out;
}

}  // namespace

const gp::Descriptor* FindRecordType(std::string_view fullName) {
  const gp::Descriptor* d = SchemaFile()->pool()->FindMessageTypeByName(std::string(fullName));
  // The pool can also hold types from other schema files, and nested types such as the generated
  // map entries. Only top-level messages of this one schema file count as record types; everything
  // else gives nullptr.
  if (!d || d->file() != SchemaFile() || d->containing_type() != nullptr) return nullptr;
  return d;
}

// Returns an empty record of the named type, or nullptr when FindRecordType rejects the name. The
// prototype stays with the factory; only the new instance passes to the caller.
std::unique_ptr<gp::Message> NewRecord(std::string_view fullName) {
  const gp::Descriptor* d = FindRecordType(fullName);
  if (!d) return nullptr;
  const gp::Message* prototype = gp::MessageFactory::generated_factory()->GetPrototype(d);
  return std::unique_ptr<gp::Message>(prototype->New());
}

bool RecordsEqual(const gp::Message& a, const gp::Message& b) {
  if (&a == &b) return true;
  const gp::Descriptor* d = a.GetDescriptor();
  // Descriptors are compared by address, so records of different types are unequal even when their
  // fields look the same.
  if (d != b.GetDescriptor()) return false;
  const gp::Reflection* ra = a.GetReflection();
  const gp::Reflection* rb = b.GetReflection();
  for (int fi = 0; fi < d->field_count(); ++fi) {
    const FD* f = d->field(fi);
    if (f->is_map()) {
      if (!MapsEqual(a, b, f)) return false;
    } else if (f->is_repeated()) {
      const int n = ra->FieldSize(a, f);
      if (n != rb->FieldSize(b, f)) return false;
      for (int i = 0; i < n; ++i)
        if (!ElementEqual(a, b, f, i)) return false;
    } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
      // Presence counts for nested records: an absent one is not equal to one that is present but
      // empty.
      const bool ha = ra->HasField(a, f);
      if (ha != rb->HasField(b, f)) return false;
      if (ha && !RecordsEqual(ra->GetMessage(a, f), rb->GetMessage(b, f))) return false;
    } else if (!ScalarEqual(a, b, f, -1)) {
      return false;
    }
  }
  return UnknownBytes(a) == UnknownBytes(b);
}

std::size_t RecordHash(const gp::Message& m) {
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  // Seeding with the descriptor's address separates types with identical contents, but it ties the
  // hash to the running process. Do not store it or send it elsewhere.
  std::size_t h = std::hash<const void*>{}(d);
  for (int fi = 0; fi < d->field_count(); ++fi) {
    const FD* f = d->field(fi);
    std::size_t fh = static_cast<std::size_t>(f->number());
    if (f->is_map()) {
      // Order-independent: sum of per-entry hashes. Duplicate keys on the wire collapse to the
      // last one before summing, so that MapsEqual's view and this one agree.
      const FD* key = f->message_type()->map_key();
      const FD* value = f->message_type()->map_value();
      const int n = r->FieldSize(m, f);
      std::size_t sum = 0;
      for (int i = 0; i < n; ++i) {
        const gp::Message& e = r->GetRepeatedMessage(m, f, i);
        bool superseded = false;
        // Looks ahead for the same key, so only the last entry counts: of (1,a), (2,b), (1,c) the
        // first is skipped and the other two are summed.
        for (int j = i + 1; j < n && !superseded; ++j)
          superseded = ScalarEqual(e, r->GetRepeatedMessage(m, f, j), key, -1);
        if (superseded) continue;
        const std::size_t vh = value->cpp_type() == FD::CPPTYPE_MESSAGE ? RecordHash(e.GetReflection()->GetMessage(e, value))
                                                                       : ScalarHash(e, value, -1);
        // Key and value are mixed before the sum, so {1:a, 2:b} and {1:b, 2:a} normally hash
        // differently although addition ignores order.
        sum += Mix(ScalarHash(e, key, -1), vh);
      }
      fh = Mix(fh, sum);
    } else if (f->is_repeated()) {
      const int n = r->FieldSize(m, f);
      for (int i = 0; i < n; ++i)
        fh = Mix(fh, f->cpp_type() == FD::CPPTYPE_MESSAGE ? RecordHash(r->GetRepeatedMessage(m, f, i)) : ScalarHash(m, f, i));
    } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
      // An absent record adds 0, while a present but empty one adds its own hash, matching the
      // presence check in RecordsEqual.
      fh = Mix(fh, r->HasField(m, f) ? RecordHash(r->GetMessage(m, f)) : 0);
    } else {
      fh = Mix(fh, ScalarHash(m, f, -1));
    }
    h = Mix(h, fh);
  }
  return Mix(h, std::hash<std::string>{}(UnknownBytes(m)));
}

std::string RecordText(const gp::Message& record) {
  std::string out;
  gp::util::JsonPrintOptions options;
  // Primitive fields without presence are left out of the JSON when they hold their default, such
  // as an integer at 0.
  options.always_print_primitive_fields = false;
  const auto status = gp::util::MessageToJsonString(record, &out, options);
  if (!status.ok()) throw std::runtime_error("cannot render " + record.GetTypeName() + " as JSON: " + status.ToString());
  return out;
}

// Turns -0.0 into 0.0 in place, through all nested records, and tells whether anything changed.
// Only singular float and double fields without presence are touched; repeated values and fields
// that track presence keep their sign.
bool NormaliseNegativeZero(gp::Message* record) {
  const gp::Descriptor* d = record->GetDescriptor();
  const gp::Reflection* r = record->GetReflection();
  bool changed = false;
  for (int fi = 0; fi < d->field_count(); ++fi) {
    const FD* f = d->field(fi);
    if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
      if (f->is_repeated()) {
        const int n = r->FieldSize(*record, f);
        // The |= evaluates the call for each element; a short-circuiting || would stop normalising
        // after the first change.
        for (int i = 0; i < n; ++i) changed |= NormaliseNegativeZero(r->MutableRepeatedMessage(record, f, i));
      } else if (r->HasField(*record, f)) {
        changed |= NormaliseNegativeZero(r->MutableMessage(record, f));
      }
    } else if (!f->is_repeated() && !f->has_presence()) {
      // The pattern is the sign bit alone, which is -0.0f. A plain == 0 would match positive zero
      // as well and report a change where there was none.
      if (f->cpp_type() == FD::CPPTYPE_FLOAT && Bits(r->GetFloat(*record, f)) == 0x80000000u) {
        r->SetFloat(record, f, 0.0f);
        changed = true;
      } else if (f->cpp_type() == FD::CPPTYPE_DOUBLE && Bits(r->GetDouble(*record, f)) == 0x8000000000000000ull) {
        r->SetDouble(record, f, 0.0);
        changed = true;
      }
    }
  }
  return changed;
}

namespace {
// Read-only counterpart of NormaliseNegativeZero. Its conditions must match that function's, since
// EncodeRecord relies on it to decide whether a copy is needed.
bool HasNegativeZero(const gp::Message& m) {
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  for (int fi = 0; fi < d->field_count(); ++fi) {
    const FD* f = d->field(fi);
    if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
      if (f->is_repeated()) {
        const int n = r->FieldSize(m, f);
        for (int i = 0; i < n; ++i)
          if (HasNegativeZero(r->GetRepeatedMessage(m, f, i))) return true;
      } else if (r->HasField(m, f) && HasNegativeZero(r->GetMessage(m, f))) {
        return true;
      }
    } else if (!f->is_repeated() && !f->has_presence()) {
      if (f->cpp_type() == FD::CPPTYPE_FLOAT && Bits(r->GetFloat(m, f)) == 0x80000000u) return true;
      if (f->cpp_type() == FD::CPPTYPE_DOUBLE && Bits(r->GetDouble(m, f)) == 0x8000000000000000ull) return true;
    }
  }
  return false;
}
}  // namespace

// Returns the wire bytes, copying the record only when a negative zero has to be replaced. Equal
// records need not give equal bytes, because protobuf does not promise an order for map entries.
std::string EncodeRecord(const gp::Message& record) {
  std::string out;
  if (!HasNegativeZero(record)) {
    record.SerializeToString(&out);
    return out;
  }
  std::unique_ptr<gp::Message> copy(record.New());
  copy->CopyFrom(record);
  NormaliseNegativeZero(copy.get());
  copy->SerializeToString(&out);
  return out;
}

// Sets a singular string field by name. Bytes fields pass the check too, as they share the same
// C++ type. An unknown, repeated or differently typed field throws before the value is looked at,
// and a null value throws as well, so the record is unchanged in both cases. An empty string is
// accepted.
void SetStringField(gp::Message& record, std::string_view fieldName, const std::string* value) {
  const FD* f = record.GetDescriptor()->FindFieldByName(std::string(fieldName));
  if (!f || f->is_repeated() || f->cpp_type() != FD::CPPTYPE_STRING)
    throw std::invalid_argument(record.GetTypeName() + " has no singular string field '" + std::string(fieldName) + "'");
  if (!value) throw InvalidArgument("value");
  record.GetReflection()->SetString(&record, f, *value);
}

}  // namespace tavimoor::proto
