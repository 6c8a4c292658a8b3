// pb.decode then pb.encode on the proto2 / proto3 test records, beside libprotobuf's generated
// code parsing and serializing the same bytes: oneofs, map entries, the nesting limit, UTF-8 and
// fields that arrive with another wire type. Each case states the bytes both must give.
#include <cctype>
#include <optional>

#include "PbTestSupport.h"
#include "schema/TestSchema.h"

#include <google/protobuf/stubs/logging.h>

namespace tavimoor::pb::test {
namespace {

constexpr const char* kP3 = "pbtest3.TestAllTypesProto3";
constexpr const char* kP2 = "pbtest2.TestAllTypesProto2";

std::string FromHex(const std::string& hex) {
  std::string out;
  int high = -1;
  for (const char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

// `inner` wrapped in n records of field 27 (recursive_message): n nested levels below the top.
std::string Nest(int n, const std::string& inner) {
  std::string s = inner;
  for (int i = 0; i < n; ++i) {
    std::string length;
    for (std::size_t v = s.size(); ; v >>= 7) {
      length += static_cast<char>(v >= 0x80 ? (v & 0x7f) | 0x80 : v);
      if (v < 0x80) break;
    }
    s = "\xda\x01" + length + s;
  }
  return s;
}

// n unknown groups (field 1000) nested in one another.
std::string NestedGroups(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s = "\xc3\x3e" + s + "\xc4\x3e";
  return s;
}

class PbConformance : public testing::Test {
protected:
  void SetUp() override {
    SetGlobalBytes(env.L, "schema", TestSchemaDescriptorSet());
    ASSERT_EQ(env.Run("return (pb.load(schema))"), "true");
  }

  // pb's answer: the re-encoded bytes as hex, or "error: ..." when decode or encode raised.
  std::string PbRoundTrip(const char* type, const std::string& bytes) {
    SetGlobalBytes(env.L, "input", bytes);
    lua_State* L = env.L;
    const std::string code = std::string("return pb.encode('") + type + "', pb.decode('" + type + "', input))";
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
      std::string error = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    std::size_t n;
    const char* out = lua_tolstring(L, -1, &n);
    std::string hex = ToHex(std::string(out, n));
    lua_pop(L, 1);
    return hex;
  }

  // libprotobuf's answer in the same form, unknown fields left out.
  static std::string LibRoundTrip(const char* type, const std::string& bytes) {
    google::protobuf::LogSilencer quiet;  // it logs every UTF-8 refusal
    auto record = NewTestRecord(type);
    if (!record->ParseFromString(bytes)) return "error";
    record->DiscardUnknownFields();
    return ToHex(record->SerializeAsString());
  }

  LuaEnv env;
};

struct Case {
  const char* type;
  std::string input;  // bytes
  std::optional<std::string> output;  // hex both must give; none when both must refuse
  const char* error = "";  // for a refusal: part of pb's message
  bool libWritesNegativeZero = false;  // the one place we differ on purpose
};

constexpr std::nullopt_t kRefused = std::nullopt;

TEST_F(PbConformance, DecodeThenEncodeMatchesLibprotobuf) {
  const std::string mapEntry = FromHex("ba 04 04 0a 00 12 00");  // map_string_nested_message {[""] = {}}
  const std::string intEntry = FromHex("c2 03 04 08 00 10 00");  // map_int32_int32 {[0] = 0}
  const Case cases[] = {
      // A oneof keeps the member that came last and forgets the others.
      {kP3, FromHex("82 07 00 f8 06 01"), "f8 06 01"},
      {kP3, FromHex("f8 06 01 8a 07 01 78"), "8a 07 01 78"},
      {kP3, FromHex("82 07 02 08 05 f8 06 01 82 07 02 10 07"), "82 07 00"},  // no merge into a cleared member
      {kP3, FromHex("82 07 02 08 05 82 07 04 12 02 08 01"), "82 07 06 08 05 12 02 08 01"},  // the same one merges
      {kP3, FromHex("f8 06 00"), "f8 06 00"},  // a member's zero value is still written
      {kP2, FromHex("8a 07 01 78 98 07 01"), "98 07 01"},
      // Repeated occurrences of a map entry's value record merge; the last key wins.
      {kP3, FromHex("ba 04 0d 0a 01 6b 12 02 08 03 12 04 12 02 08 04"), "ba 04 0b 0a 01 6b 12 06 08 03 12 02 08 04"},
      {kP3, FromHex("c2 03 06 08 01 08 02 10 03"), "c2 03 04 08 02 10 03"},
      {kP3, FromHex("c2 03 00"), "c2 03 04 08 00 10 00"},
      // UTF-8 in proto3 strings, map keys and map values; proto2 strings are not checked.
      {kP3, FromHex("72 01 ff"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 02 c0 80"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 03 ed a0 80"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 04 f4 90 80 80"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 02 e2 82"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 0b 61 62 63 64 65 66 67 68 69 6a ff"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("aa 04 06 0a 01 ff 12 01 61"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("aa 04 06 0a 01 61 12 01 ff"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("aa 04 09 0a 01 ff 0a 01 61 12 01 62"), kRefused, "invalid UTF-8"},  // a key that is replaced
      {kP3, FromHex("e2 02 01 ff"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("8a 07 01 ff"), kRefused, "invalid UTF-8"},
      {kP3, FromHex("72 0e 63 61 74 20 f0 9f 98 ba 20 c3 a9 e2 82 ac"), "72 0e 63 61 74 20 f0 9f 98 ba 20 c3 a9 e2 82 ac"},
      {kP3, FromHex("7a 01 ff"), "7a 01 ff"},  // bytes
      {kP2, FromHex("72 01 ff"), "72 01 ff"},
      {kP2, FromHex("aa 04 06 0a 01 ff 12 01 61"), "aa 04 06 0a 01 ff 12 01 61"},
      // A known field with another wire type is skipped like an unknown field.
      {kP3, FromHex("0d 01 00 00 00"), ""},
      {kP3, FromHex("90 01 01"), ""},
      {kP3, FromHex("0b 08 01 0c"), ""},  // an int32 sent as a group
      {kP3, FromHex("e0 02 01"), ""},  // a repeated string sent as a varint
      {kP3, FromHex("c0 03 01"), ""},  // a map sent as a varint
      {kP3, FromHex("c2 03 07 0d 01 00 00 00 10 02"), "c2 03 04 08 00 10 02"},
      {kP3, FromHex("c2 03 07 08 01 15 02 00 00 00"), "c2 03 04 08 01 10 00"},
      {kP3, FromHex("9a 01 07 0d 01 00 00 00 08 07"), "9a 01 02 08 07"},
      {kP2, FromHex("ca 0c 02 08 01"), ""},  // a group sent length-delimited
      {kP2, FromHex("93 01 08 01 94 01"), ""},  // a record sent as a group
      {kP2, FromHex("cb 0c d0 0c 01 cc 0c"), "cb 0c d0 0c 01 cc 0c"},
      {kP2, FromHex("eb 0c f0 0c 01 ec 0c eb 0c ec 0c"), "eb 0c f0 0c 01 ec 0c eb 0c ec 0c"},
      {kP3, FromHex("f8 01 05 f8 01 06 fa 01 02 07 08"), "fa 01 04 05 06 07 08"},  // packed or not, both read
      // ... but broken bytes stay errors, in known and unknown fields alike.
      {kP2, FromHex("cb 0c d0 0c 01 d4 0c"), kRefused, "group"},  // bad end tag
      {kP2, FromHex("cb 0c d0 0c 01"), kRefused, "unterminated group"},
      {kP3, FromHex("0d 01 00 00"), kRefused, "truncated fixed32"},
      {kP3, FromHex("0a 05 01"), kRefused, "length past the end"},
      {kP3, FromHex("08"), kRefused, "truncated"},
      {kP3, FromHex("0e"), kRefused, "invalid wire type"},
      {kP3, FromHex("73 05 01 00 00 00 74"), kRefused, "invalid field number"},  // inside a skipped group
      {kP3, FromHex("88 80 80 80 80 00 01"), kRefused, "truncated tag"},  // a tag runs five bytes at most
      {kP3, FromHex("88 80 80 80 70 01"), "08 01"},  // ... and is cut to 32 bits
      {kP3, FromHex("72 81 80 80 80 00 61"), "72 01 61"},  // a length runs five bytes at most
      {kP3, FromHex("72 81 80 80 80 80 00 61"), kRefused, "overlong length"},
      {kP3, FromHex("fa 0f 80 80 80 80 08"), kRefused, "overlong length"},  // ... and stays below 2^31, unknown or not
      {kP3, FromHex("0c"), kRefused, "end of group without a start"},
      {kP3, FromHex("c2 03 02 0c 00"), kRefused, "end of group without a start"},
      // One nesting limit: 100 levels below the top, for records, groups and map entries alike.
      {kP3, Nest(100, FromHex("08 01")), ToHex(Nest(100, FromHex("08 01")))},
      {kP3, Nest(101, FromHex("08 01")), kRefused, "nested too deep"},
      {kP3, NestedGroups(100), ""},
      {kP3, NestedGroups(101), kRefused, "nested too deep"},
      {kP3, Nest(99, NestedGroups(1)), ToHex(Nest(99, ""))},
      {kP3, Nest(100, NestedGroups(1)), kRefused, "nested too deep"},
      {kP3, Nest(99, intEntry), ToHex(Nest(99, intEntry))},
      {kP3, Nest(100, intEntry), kRefused, "nested too deep"},
      {kP3, Nest(98, mapEntry), ToHex(Nest(98, mapEntry))},
      {kP3, Nest(99, mapEntry), kRefused, "nested too deep"},
      // Kept on purpose: a proto3 -0.0 is not written (libprotobuf writes its sign).
      {kP3, FromHex("5d 00 00 00 80"), "", "", true},
      {kP3, FromHex("61 00 00 00 00 00 00 00 80"), "", "", true},
      {kP3, FromHex("5d 00 00 00 80 08 01"), "08 01", "", true},
  };
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    const std::string lib = LibRoundTrip(c.type, c.input);
    const std::string ours = PbRoundTrip(c.type, c.input);
    const std::string shown = c.input.size() > 40 ? "(deep)" : ToHex(c.input);
    if (!c.output) {
      EXPECT_EQ(lib, "error") << "row " << row << ": " << shown;
      EXPECT_EQ(ours.rfind("error: ", 0), 0u) << "row " << row << ": " << shown << " gave " << ours;
      EXPECT_NE(ours.find(c.error), std::string::npos) << "row " << row << ": " << shown << " gave " << ours;
      continue;
    }
    if (c.libWritesNegativeZero) {
      EXPECT_NE(lib, *c.output) << "row " << row;
    } else {
      EXPECT_EQ(lib, *c.output) << "row " << row << ": " << shown;
    }
    EXPECT_EQ(ours, *c.output) << "row " << row << ": " << shown;
  }
}

TEST_F(PbConformance, DecodedOneofHoldsOnlyTheLastMember) {
  EXPECT_EQ(env.Run("local t = pb.decode('pbtest3.TestAllTypesProto3', pb.fromhex('82 07 00 f8 06 01'))"
                    " return t.oneof_nested_message, t.oneof_uint32"),
            "nil, 1");
  // Decoding into a table that already holds a member replaces it.
  EXPECT_EQ(env.Run("local t = {oneof_string = 'x'} pb.decode('pbtest3.TestAllTypesProto3', pb.fromhex('f8 06 01'), t)"
                    " return t.oneof_string, t.oneof_uint32"),
            "nil, 1");
  // Options that fill absent fields leave a oneof alone, so the table encodes again.
  EXPECT_EQ(env.Run("pb.option('use_default_values') pb.option('decode_default_message')"
                    " local t = pb.decode('pbtest2.TestAllTypesProto2', '')"
                    " return t.oneof_uint32, t.oneof_nested_message, t.optional_int32, t.default_string,"
                    " pb.tohex(pb.encode('pbtest2.TestAllTypesProto2', t)):find('F8 06') ~= nil"),
            "nil, nil, 0, Rosebud, false");
}

TEST_F(PbConformance, EncodeRefusesTwoMembersOfOneOneof) {
  EXPECT_NE(env.Error("pb.encode('pbtest3.TestAllTypesProto3', {oneof_uint32 = 1, oneof_string = 'x'})")
                .find("oneof 'oneof_field' has two members set: 'oneof_uint32' and 'oneof_string'"),
            std::string::npos);
  EXPECT_NE(env.Error("pb.encode('pbtest2.TestAllTypesProto2', {recursive_message = {oneof_bool = false, oneof_enum = 'BAR'}})")
                .find("'oneof_bool' and 'oneof_enum'"),
            std::string::npos);
  EXPECT_EQ(env.Run("return pb.tohex(pb.encode('pbtest3.TestAllTypesProto3', {oneof_string = '', explicit_int32 = 0}))"),
            "8A 07 00 C0 07 00");
}

TEST_F(PbConformance, GroupsRoundTripAsTables) {
  EXPECT_EQ(env.Run("local t = pb.decode('pbtest2.TestAllTypesProto2', pb.fromhex('cb 0c d0 0c 07 cc 0c eb 0c fa 0c 01 61 ec 0c'))"
                    " return t.data.group_int32, t.repeateddata[1].repeated_group_string"),
            "7, a");
}

}  // namespace
}  // namespace tavimoor::pb::test
