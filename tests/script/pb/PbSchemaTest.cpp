// The types pb knows: the preloaded game schema, scripts' own FileDescriptorSets (proto2 and
// proto3), queries, clearing and states.
#include "PbTestSupport.h"

namespace tavimoor::pb::test {
namespace {

// Works on the type registry behind pb through Lua chunks run in the fixture's LuaEnv. LoadDemo
// has protoc compile the two schema texts and loads the results beside the game types already
// there. The tests then query types, encode and decode with them, compare bytes as hex, and change
// the registry by clearing, reloading or swapping states. Each test gets its own fixture, so such
// changes end with it. In the expected strings, a call that returns no values shows as empty text,
// while nil shows as "nil".
const char kProto2[] = R"(
syntax = "proto2";
package demo;
message P2 {
  enum E { ONE = 1; TWO = 2; }
  optional int32 a = 1 [default = 42];
  required string s = 2;
  repeated int32 r = 3;
  repeated int32 rp = 4 [packed = true];
  optional E e = 5 [default = TWO];
  optional group G = 6 { optional int32 x = 7; }
  optional sint32 z = 8;
  optional fixed64 f = 9;
  optional double d = 10 [default = -1.5];
  optional uint64 u = 11;
  optional sfixed32 sf = 12;
  optional string t = 13 [default = "hi"];
}
)";

const char kProto3[] = R"(
syntax = "proto3";
package demo3;
message Q {
  optional int32 o = 1;
  int32 i = 2;
  oneof k { string a = 3; int32 b = 4; }
  map<string, Q> sub = 5;
  repeated double ds = 6;
  sint64 s64 = 7;
}
message Node { Node child = 1; int32 v = 2; }
)";

class PbSchema : public testing::Test {
protected:
  void LoadDemo() {
    SetGlobalBytes(env.L, "p2", CompileDescriptorSet("p2.proto", kProto2));
    SetGlobalBytes(env.L, "p3", CompileDescriptorSet("p3.proto", kProto3));
    ASSERT_EQ(env.Run("local ok2 = pb.load(p2) local ok3 = pb.load(p3) return ok2, ok3"), "true, true");
  }
  LuaEnv env;
};

TEST_F(PbSchema, TheGameSchemaIsPreloaded) {
  EXPECT_EQ(env.Run("return pb.type('pb_game.Account')"), ".pb_game.Account, Account, message");
  EXPECT_EQ(env.Run("return pb.type('.pb_game.ELanguage')"), ".pb_game.ELanguage, ELanguage, enum");
  EXPECT_EQ(env.Run("return pb.type('pb_game.Account.CurrencyMapEntry')"), ".pb_game.Account.CurrencyMapEntry, CurrencyMapEntry, map");
  EXPECT_EQ(env.Run("return pb.type('pb_game.Nope')"), "");
  // The three counts cover the whole preloaded schema, so adding a type to it means changing them;
  // map entry types such as CurrencyMapEntry are counted apart from messages.
  EXPECT_EQ(env.Run("local n = {} for _, _, kind in pb.types() do n[kind] = (n[kind] or 0) + 1 end"
                    " return n.message, n.enum, n.map"),
            "68, 14, 11");
  EXPECT_EQ(env.Run("return pb.field('pb_game.Account', 'CurrencyMap')"), "CurrencyMap, 1, .pb_game.Account.CurrencyMapEntry, nil, repeated");
  EXPECT_EQ(env.Run("return pb.field('pb_game.BuildingDecorate', 2)"), "IdxArr, 2, int32, nil, packed");
  EXPECT_EQ(env.Run("return pb.field('pb_game.Item', 6)"), "Buildling, 6, .pb_game.SItemBuilding, nil, optional");
  EXPECT_EQ(env.Run("return pb.field('pb_game.CfgItem', 5)"), "");
  EXPECT_EQ(env.Run("local n, last = 0 for name, number in pb.fields('pb_game.CfgGlobal') do n = n + 1 last = number end return n, last"),
            "49, 49");
  // The last call finds no name for 10 and returns nothing, which is why three calls give two
  // results.
  EXPECT_EQ(env.Run("return pb.enum('pb_game.ELanguage', 'French'), pb.enum('pb_game.ELanguage', 9), pb.enum('pb_game.ELanguage', 10)"),
            "6, Portugal");
  EXPECT_EQ(env.Run("return pb.defaults('pb_game.Currency').Type, pb.defaults('pb_game.Currency').Num,"
                    " pb.defaults('pb_game.Currency').__index == pb.defaults('pb_game.Currency')"),
            "LotteryTicketSilver, 0, true");
}

TEST_F(PbSchema, EveryEnvironmentGetsItsOwnSchema) {
  LuaEnv other;
  env.Run("pb.clear('pb_game.Task')");
  EXPECT_EQ(env.Run("return pb.type('pb_game.Task')"), "");
  EXPECT_EQ(other.Run("return pb.type('pb_game.Task')"), ".pb_game.Task, Task, message");
}

TEST_F(PbSchema, LoadReportsFailuresByValue) {
  // The number is the offset where reading stopped. Byte 255 announces a further varint byte that
  // never comes, so it stays at 0; in 0A 05 01 the tag is read, but the length 5 exceeds what is
  // left, so it stays at 1.
  EXPECT_EQ(env.Run("return pb.load('\\255')"), "false, 0");
  EXPECT_EQ(env.Run("return pb.load(pb.fromhex('0A 05 01'))"), "false, 1");
  EXPECT_EQ(env.Run("return pb.load(pb.fromhex('0A 02 22 00'))"), "false, 4");  // a message without a name
  EXPECT_EQ(env.Run("return pb.load({})"), "false, 0");
  EXPECT_EQ(env.Run("return pb.load('')"), "true, 0");
  const std::string missing = TempPath("missing.pb");
  EXPECT_EQ(env.Run("return pb.loadfile('" + missing + "')"), "nil, " + missing + ": No such file or directory, 2");
  // The failed loads must leave the types already known in place.
  EXPECT_EQ(env.Run("return pb.type('pb_game.Account')"), ".pb_game.Account, Account, message");
}

TEST_F(PbSchema, LoadsProto2Types) {
  LoadDemo();
  // r repeats its tag, 18 01 18 02, while packed rp has one tag and a length, 22 02 01 02. The
  // group sits between a start tag 33 and an end tag 34 and is addressed in lower case as g. z is
  // zigzag, so -1 becomes 1. Four rows omit the required s, and encoding still goes through.
  const struct {
    const char* table;
    const char* hex;
  } vectors[] = {
      {"{a = 0, s = ''}", "08 00 12 00"},  // explicit presence: set zeros are written
      {"{r = {1, 2}, rp = {1, 2}}", "18 01 18 02 22 02 01 02"},
      {"{e = 'ONE', g = {x = 5}}", "28 01 33 38 05 34"},
      {"{z = -1, f = 1}", "40 01 49 01 00 00 00 00 00 00 00"},
      {"{u = '#18446744073709551615', sf = -2}", "58 FF FF FF FF FF FF FF FF FF 01 65 FE FF FF FF"},
  };
  for (const auto& v : vectors)
    EXPECT_EQ(env.Run(std::string("return pb.tohex(pb.encode('demo.P2', ") + v.table + "))"), v.hex) << v.table;
  // proto2 decodes without defaults unless asked.
  EXPECT_EQ(env.Run("local t = pb.decode('demo.P2', pb.fromhex('33 38 05 34 58 FF FF FF FF FF FF FF FF FF 01 40 01'))"
                    " return t.a, t.g.x, t.u, t.z"),
            "nil, 5, -1, -1");
  EXPECT_EQ(env.Run("pb.option('use_default_values') local t = pb.decode('demo.P2', '') pb.option('auto_default_values')"
                    " return t.a, t.e, t.d, t.t, #t.r"),
            "42, TWO, -1.5, hi, 0");
  EXPECT_EQ(env.Run("pb.option('int64_as_string') local t = pb.decode('demo.P2', pb.fromhex('58 FF FF FF FF FF FF FF FF FF 01'))"
                    " pb.option('int64_as_number') return t.u"),
            "#18446744073709551615");
  EXPECT_EQ(env.Run("return pb.field('demo.P2', 'a')"), "a, 1, int32, 42, optional");
  EXPECT_EQ(env.Run("return pb.field('demo.P2', 's')"), "s, 2, string, nil, required");
  EXPECT_EQ(env.Run("return pb.field('demo.P2', 'r')"), "r, 3, int32, nil, repeated");
  EXPECT_EQ(env.Run("return pb.enum('demo.P2.E', 2)"), "TWO");
}

TEST_F(PbSchema, LoadsProto3TypesWithOptionalAndOneof) {
  LoadDemo();
  // o and b are written as 08 00 and 20 00 because an optional field and a oneof member track
  // presence; the plain i = 0 is left out. s64 = -2 becomes zigzag 3.
  EXPECT_EQ(env.Run("return pb.tohex(pb.encode('demo3.Q', {o = 0, i = 0, b = 0, ds = {1.5}, s64 = -2}))"),
            "08 00 20 00 32 08 00 00 00 00 00 00 F8 3F 38 03");
  // 2A 07 opens one map entry: the key 0A 01 78 is "x", and the value 12 02 10 05 is a Q with i =
  // 5.
  EXPECT_EQ(env.Run("local q = pb.decode('demo3.Q', pb.fromhex('2A 07 0A 01 78 12 02 10 05')) return q.o, q.i, q.a, q.b, q.sub.x.i, q.sub.x.o"),
            "nil, 0, nil, nil, 5, nil");
}

TEST_F(PbSchema, NestingIsCappedBothWays) {
  LoadDemo();
  // deep(n): a Node with n nested children; nestedBytes(n): the bytes of n nested children.
  env.Run("function deep(n) local top = {} local t = top for _ = 1, n do t.child = {} t = t.child end return top end");
  // Builds from the inside out: each turn puts tag 10, field 1 with a length, around the bytes so
  // far, so one turn gives 0A 00.
  env.Run("function nestedBytes(n) local s = '' for _ = 1, n do s = pb.buffer.new():pack('v s', 10, s):result() end return s end");
  EXPECT_EQ(env.Run("return #pb.encode('demo3.Node', deep(100)) > 0"), "true");
  EXPECT_NE(env.Error("pb.encode('demo3.Node', deep(101))").find("nesting deeper than 100"), std::string::npos);
  // A table that contains itself would otherwise recurse without end; the depth limit turns it
  // into an error.
  EXPECT_NE(env.Error("local t = {} t.child = t pb.encode('demo3.Node', t)").find("nesting deeper"), std::string::npos);
  EXPECT_EQ(env.Run("local t = pb.decode('demo3.Node', nestedBytes(100)) local d = 0 while t.child do d = d + 1 t = t.child end return d"),
            "100");
  EXPECT_NE(env.Error("pb.decode('demo3.Node', nestedBytes(101))").find("nested too deep"), std::string::npos);
}

TEST_F(PbSchema, ReloadingReplacesTypesInPlace) {
  LoadDemo();
  SetGlobalBytes(env.L, "p3b", CompileDescriptorSet("p3.proto", "syntax = \"proto3\"; package demo3; message Node { string w = 3; }"));
  EXPECT_EQ(env.Run("return (pb.load(p3b))"), "true");
  // v is gone from Node, so encoding skips it without an error and writes just w, tag 1A.
  EXPECT_EQ(env.Run("return pb.field('demo3.Node', 'v'), pb.tohex(pb.encode('demo3.Node', {w = 'a', v = 1}))"), "nil, 1A 01 61");
  // Q is missing from the new p3.proto but stays known: a reload replaces the types it names and
  // does not remove the others.
  EXPECT_EQ(env.Run("return pb.type('demo3.Q')"), ".demo3.Q, Q, message");
}

TEST_F(PbSchema, ClearDropsFieldsTypesOrEverything) {
  LoadDemo();
  env.Run("pb.clear('demo3.Q', 'i')");
  EXPECT_EQ(env.Run("return pb.field('demo3.Q', 'i'), pb.tohex(pb.encode('demo3.Q', {i = 1, o = 1}))"), "nil, 08 01");
  env.Run("pb.clear('demo.P2')");
  EXPECT_EQ(env.Run("return pb.type('demo.P2')"), "");
  EXPECT_NE(env.Error("pb.encode('demo.P2', {})").find("does not exist"), std::string::npos);
  env.Run("pb.clear()");
  EXPECT_EQ(env.Run("return pb.type('pb_game.Account'), pb.type('demo3.Q')"), "nil");
}

TEST_F(PbSchema, StatesCanBeSwappedAndDiscarded) {
  // pb.state(nil) installs an empty state and returns the one it replaced. s is a global so that
  // the later chunks can compare against it and install it again.
  EXPECT_EQ(env.Run("s = pb.state() local prev = pb.state(nil) return prev == s, pb.type('pb_game.Task')"), "true");
  EXPECT_EQ(env.Run("return pb.type('pb_game.Task'), pb.state() ~= s"), "nil, true");
  EXPECT_EQ(env.Run("pb.state(s) return pb.type('pb_game.Task')"), ".pb_game.Task, Task, message");
}

// The game schema is parsed at the first use of pb, yet the state that holds it is the one a
// first pb.state(nil) hands back, as if it had been there from the start.
TEST_F(PbSchema, TheFirstSwapHandsBackTheSchemaState) {
  EXPECT_EQ(env.Run("prev = pb.state(nil) return prev ~= nil, pb.type('pb_game.Task')"), "true");
  EXPECT_EQ(env.Run("pb.state(prev) return pb.type('pb_game.Task')"), ".pb_game.Task, Task, message");
}

}  // namespace
}  // namespace tavimoor::pb::test
