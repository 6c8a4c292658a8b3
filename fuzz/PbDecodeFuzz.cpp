// Differential check of pb.decode / pb.encode against libprotobuf's generated code on the proto2 and
// proto3 test records (tests/script/pb/schema). The first input byte picks the record (bit 0) and
// whether the rest is the payload itself or drives a generator (bit 1) that fills a record with
// random fields, serializes it with libprotobuf and then maybe breaks it (cut, flipped byte,
// inserted bytes), so that well-formed payloads are as common as malformed ones.
//
// Both sides must accept or refuse alike; when both accept, both re-encodings must be the same
// bytes, unknown fields left out, up to three things that are not faults:
//   - map entries are written in the order of each side's hash table: entries are compared sorted;
//   - a proto3 float/double without presence that is -0.0 is left out by pb on purpose;
//   - a signalling NaN float comes back quiet from pb (floats pass through a Lua double).
// One documented difference is not compared byte for byte: a proto2 enum number that names no value
// stays a number in pb, where libprotobuf moves it to the unknown fields; inputs that have one are
// only checked for the verdict.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <lua.hpp>

#include "script/pb/Wire.h"
#include "script/pb/pb.h"
#include "tests/script/pb/schema/TestSchema.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
namespace wire = tavimoor::pb;

const char* const kTypes[2] = {"pbtest2.TestAllTypesProto2", "pbtest3.TestAllTypesProto3"};

const char kScript[] = R"(
local pb = require "pb"
return function(type, data)
  local ok, t = pcall(pb.decode, type, data)
  if not ok then
    if _G.type(t) ~= "string" then error("non-string error") end
    return false, t
  end
  local encoded, out = pcall(pb.encode, type, t)
  if not encoded then error("a decoded table does not encode: " .. tostring(out)) end
  return true, out
end
)";

lua_State* Env() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    tavimoor::pb::OpenInto(s);
    const std::string schema = tavimoor::pb::test::TestSchemaDescriptorSet();
    if (luaL_loadstring(s, kScript) != LUA_OK || lua_pcall(s, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "fuzz set-up failed: %s\n", lua_tostring(s, -1));
      std::abort();
    }
    lua_setglobal(s, "roundtrip");
    luaL_dostring(s, "return require('pb').load");
    lua_pushlstring(s, schema.data(), schema.size());
    lua_call(s, 1, 1);
    if (!lua_toboolean(s, -1)) {
      std::fprintf(stderr, "the test schema does not load\n");
      std::abort();
    }
    lua_settop(s, 0);
    return s;
  }();
  return L;
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (const unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x ", c);
    out += b;
  }
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& input, const std::string& a = "", const std::string& b = "") {
  std::fprintf(stderr, "%s\ninput: %s\nlibprotobuf: %s\npb: %s\n", what, Hex(input).c_str(), a.c_str(), b.c_str());
  std::abort();
}

// ---- the generator

struct Input {
  const uint8_t* p;
  const uint8_t* end;
  uint8_t Byte() { return p < end ? *p++ : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  uint64_t U64() { return static_cast<uint64_t>(U32()) << 32 | U32(); }
  bool Done() const { return p >= end; }
};

// Values that sit on the edges of each kind more often than chance would give.
uint64_t Integer(Input& in) {
  switch (in.Byte() % 6) {
    case 0: return 0;
    case 1: return in.Byte();
    case 2: return ~uint64_t{0} - in.Byte();  // small negative numbers
    case 3: return uint64_t{1} << (in.Byte() % 64);
    case 4: return in.U32();
    default: return in.U64();
  }
}

std::string Text(Input& in, bool utf8) {
  static const char* const kPieces[] = {"a", "cat", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\xba", "\xef\xbf\xbf", ""};
  std::string s;
  const int n = in.Byte() % 6;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = in.Byte();
    if (utf8 || b < 200) s += kPieces[b % 8];
    else s += static_cast<char>(in.Byte());
  }
  return s;
}

void Fill(Message* m, Input& in, int depth);

void SetValue(Message* m, const FieldDescriptor* f, Input& in, int depth) {
  const Reflection* r = m->GetReflection();
  const bool rep = f->is_repeated();
  const bool utf8 = f->type() == FieldDescriptor::TYPE_STRING && f->file()->syntax() == google::protobuf::FileDescriptor::SYNTAX_PROTO3;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
      const auto v = static_cast<int32_t>(Integer(in));
      rep ? r->AddInt32(m, f, v) : r->SetInt32(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
      const auto v = static_cast<int64_t>(Integer(in));
      rep ? r->AddInt64(m, f, v) : r->SetInt64(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
      const auto v = static_cast<uint32_t>(Integer(in));
      rep ? r->AddUInt32(m, f, v) : r->SetUInt32(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
      const uint64_t v = Integer(in);
      rep ? r->AddUInt64(m, f, v) : r->SetUInt64(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      const uint64_t bits = in.Byte() % 2 ? in.U64() : 0;
      double v;
      std::memcpy(&v, &bits, 8);
      if (in.Byte() % 4 == 0) v = -0.0;
      rep ? r->AddDouble(m, f, v) : r->SetDouble(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
      const uint32_t bits = in.Byte() % 2 ? in.U32() : 0;
      float v;
      std::memcpy(&v, &bits, 4);
      if (in.Byte() % 4 == 0) v = -0.0f;
      rep ? r->AddFloat(m, f, v) : r->SetFloat(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
      const bool v = in.Byte() & 1;
      rep ? r->AddBool(m, f, v) : r->SetBool(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
      const google::protobuf::EnumDescriptor* e = f->enum_type();
      const uint8_t b = in.Byte();
      // Open (proto3) enums also take numbers that name no value.
      const int v = b < 200 || f->file()->syntax() != google::protobuf::FileDescriptor::SYNTAX_PROTO3
                        ? e->value(b % e->value_count())->number()
                        : static_cast<int32_t>(Integer(in));
      rep ? r->AddEnumValue(m, f, v) : r->SetEnumValue(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      const std::string v = Text(in, utf8);
      rep ? r->AddString(m, f, v) : r->SetString(m, f, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      if (depth >= 4) break;
      Message* sub = rep ? r->AddMessage(m, f) : r->MutableMessage(m, f);
      if (f->is_map()) {
        SetValue(sub, sub->GetDescriptor()->field(0), in, depth + 1);
        SetValue(sub, sub->GetDescriptor()->field(1), in, depth + 1);
      } else {
        Fill(sub, in, depth + 1);
      }
      break;
    }
  }
}

void Fill(Message* m, Input& in, int depth) {
  const Descriptor* d = m->GetDescriptor();
  const int n = in.Byte() % 8;
  for (int i = 0; i < n && !in.Done(); ++i) {
    const FieldDescriptor* f = d->field(in.Byte() % d->field_count());
    const int count = f->is_repeated() ? 1 + in.Byte() % 3 : 1;
    for (int k = 0; k < count; ++k) SetValue(m, f, in, depth);
  }
}

std::string Generate(int which, Input& in) {
  auto record = tavimoor::pb::test::NewTestRecord(kTypes[which]);
  Fill(record.get(), in, 0);
  std::string bytes = record->SerializeAsString();
  const uint8_t how = in.Byte();
  const std::size_t at = bytes.empty() ? 0 : in.U32() % bytes.size();
  switch (how % 5) {
    case 1: bytes.resize(at); break;
    case 2: if (!bytes.empty()) bytes[at] = static_cast<char>(bytes[at] ^ (1u << (in.Byte() % 8))); break;
    case 3: {
      std::string junk;
      for (int n = 1 + in.Byte() % 4; n > 0; --n) junk += static_cast<char>(in.Byte());
      bytes.insert(at, junk);
      break;
    }
    default: break;
  }
  return bytes;
}

// ---- comparing

// Whether libprotobuf moved a proto2 enum number that names no value into the unknown fields
// somewhere in m (pb keeps such numbers: see the top of the file).
bool HasClosedEnumUnknown(const Message& m) {
  const Descriptor* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  const google::protobuf::UnknownFieldSet& unknown = r->GetUnknownFields(m);
  for (int i = 0; i < unknown.field_count(); ++i) {
    const google::protobuf::UnknownField& u = unknown.field(i);
    const FieldDescriptor* f = d->FindFieldByNumber(u.number());
    if (!f) continue;
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM && u.type() == google::protobuf::UnknownField::TYPE_VARINT) return true;
    if (f->is_map() && f->message_type()->field(1)->cpp_type() == FieldDescriptor::CPPTYPE_ENUM &&
        u.type() == google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED)
      return true;
  }
  std::vector<const FieldDescriptor*> fields;
  r->ListFields(m, &fields);
  for (const FieldDescriptor* f : fields) {
    if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (!f->is_repeated()) {
      if (HasClosedEnumUnknown(r->GetMessage(m, f))) return true;
      continue;
    }
    for (int i = 0, n = r->FieldSize(m, f); i < n; ++i)
      if (HasClosedEnumUnknown(r->GetRepeatedMessage(m, f, i))) return true;
  }
  return false;
}

void PutVarint(std::string& out, uint64_t v) {
  uint8_t b[10];
  out.append(reinterpret_cast<char*>(b), static_cast<std::size_t>(wire::WriteVarint(b, v) - b));
}

uint32_t QuietFloat(uint32_t bits) {
  const bool nan = (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0;
  return nan ? bits | 0x00400000u : bits;
}

// Rewrites well-formed bytes of a record of type d into the compared form (see the top of the
// file). Stops at the end tag of group `group` (0: at the end); returns where it stopped.
const uint8_t* Canon(const Descriptor* d, const uint8_t* p, const uint8_t* end, uint32_t group, std::string& out) {
  std::vector<std::string> entries;  // a run of entries of one map field
  uint32_t entriesOf = 0;
  auto flush = [&] {
    std::sort(entries.begin(), entries.end());
    for (const std::string& e : entries) out += e;
    entries.clear();
    entriesOf = 0;
  };
  while (p < end) {
    uint64_t tag;
    const uint8_t* q = wire::ReadVarint(p, end, &tag);
    if (!q) std::abort();
    const auto number = static_cast<uint32_t>(tag >> 3);
    const auto w = static_cast<uint32_t>(tag & 7);
    if (entriesOf && number != entriesOf) flush();
    if (w == wire::kEndGroup && number == group) {
      flush();
      return q;
    }
    const FieldDescriptor* f = d->FindFieldByNumber(number);
    std::string field;
    PutVarint(field, tag);
    const uint8_t* next = nullptr;
    switch (w) {
      case wire::kVarint: {
        uint64_t v;
        next = wire::ReadVarint(q, end, &v);
        field.append(reinterpret_cast<const char*>(q), static_cast<std::size_t>(next - q));
        break;
      }
      case wire::kFixed32: {
        uint32_t v = wire::LoadFixed32(q);
        next = q + 4;
        if (f && f->type() == FieldDescriptor::TYPE_FLOAT) {
          if (!f->is_repeated() && !f->has_presence() && v == 0x80000000u) {
            p = next;
            continue;
          }
          v = QuietFloat(v);
        }
        field.append(reinterpret_cast<const char*>(&v), 4);
        break;
      }
      case wire::kFixed64: {
        const uint64_t v = wire::LoadFixed64(q);
        next = q + 8;
        if (f && f->type() == FieldDescriptor::TYPE_DOUBLE && !f->is_repeated() && !f->has_presence() &&
            v == 0x8000000000000000ull) {
          p = next;
          continue;
        }
        field.append(reinterpret_cast<const char*>(&v), 8);
        break;
      }
      case wire::kLengthDelimited: {
        uint64_t n;
        q = wire::ReadVarint(q, end, &n);
        next = q + n;
        std::string body;
        if (f && f->type() == FieldDescriptor::TYPE_MESSAGE) {
          Canon(f->message_type(), q, next, 0, body);
        } else if (f && f->type() == FieldDescriptor::TYPE_FLOAT) {  // a packed run
          for (const uint8_t* r = q; r + 4 <= next; r += 4) {
            const uint32_t v = QuietFloat(wire::LoadFixed32(r));
            body.append(reinterpret_cast<const char*>(&v), 4);
          }
        } else {
          body.assign(reinterpret_cast<const char*>(q), static_cast<std::size_t>(n));
        }
        PutVarint(field, body.size());
        field += body;
        break;
      }
      case wire::kStartGroup: {
        if (!f) std::abort();  // neither side writes unknown fields
        std::string body;
        next = Canon(f->message_type(), q, end, number, body);
        field += body;
        PutVarint(field, static_cast<uint64_t>(number) << 3 | wire::kEndGroup);
        break;
      }
      default: std::abort();
    }
    p = next;
    if (f && f->is_map()) {
      entriesOf = number;
      entries.push_back(std::move(field));
    } else {
      out += field;
    }
  }
  flush();
  return p;
}

std::string Canon(const Descriptor* d, const std::string& bytes) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  Canon(d, p, p + bytes.size(), 0, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static google::protobuf::LogSilencer* quiet = new google::protobuf::LogSilencer;  // UTF-8 refusals log
  (void)quiet;
  const int which = data[0] & 1;
  Input in{data + 1, data + size};
  const std::string payload = data[0] & 2 ? Generate(which, in) : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  auto record = tavimoor::pb::test::NewTestRecord(kTypes[which]);
  const bool libOk = record->ParseFromString(payload);

  lua_State* L = Env();
  lua_settop(L, 0);
  lua_getglobal(L, "roundtrip");
  lua_pushstring(L, kTypes[which]);
  lua_pushlstring(L, payload.data(), payload.size());
  if (lua_pcall(L, 2, 2, 0) != LUA_OK) Fail(lua_tostring(L, -1), payload);
  const bool pbOk = lua_toboolean(L, 1);
  std::size_t n;
  const char* s = lua_tolstring(L, 2, &n);
  const std::string pbOut(s, n);
  lua_settop(L, 0);

  if (libOk != pbOk) Fail(libOk ? "pb refuses what libprotobuf accepts" : "pb accepts what libprotobuf refuses", payload,
                          libOk ? "accepted" : "refused", pbOk ? Hex(pbOut) : pbOut);
  if (libOk && !HasClosedEnumUnknown(*record)) {
    record->DiscardUnknownFields();
    const std::string libOut = record->SerializeAsString();
    const Descriptor* d = record->GetDescriptor();
    const std::string a = Canon(d, libOut);
    const std::string b = Canon(d, pbOut);
    if (a != b) Fail("the re-encoded bytes differ", payload, Hex(libOut), Hex(pbOut));
  }
  static unsigned runs = 0;
  if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
