// pb.tohex/fromhex/result and the submodules pb.buffer, pb.slice, pb.conv, pb.io.
#include "PbTestSupport.h"

namespace tavimoor::pb::test {
namespace {

class PbData : public testing::Test {
protected:
  LuaEnv env;
};

TEST_F(PbData, HexAndRanges) {
  // Ranges work as in string.sub: one-based and inclusive, with negative positions counted from
  // the end.
  EXPECT_EQ(env.Run("return pb.tohex('\\1\\2\\255'), pb.tohex('abc', 2, 3), pb.tohex('')"), "01 02 FF, 62 63, ");
  // The range picks hex digits, not bytes: digits 1 to 2 of '616' are 61, the letter a.
  EXPECT_EQ(env.Run("return pb.fromhex('01:02-ff') == '\\1\\2\\255', pb.fromhex('616', 1, 2)"), "true, a");
  EXPECT_EQ(env.Run("return pb.result('abcdef', 2, -2), pb.result('abc', 5), pb.result('abc', -10, 1)"), "bcde, , a");
  EXPECT_NE(env.Error("pb.tohex({})").find("string, pb.Buffer or pb.Slice expected"), std::string::npos);
}

TEST_F(PbData, BufferPacksEveryFormat) {
  // 'i' sign-extends -1 to ten bytes, whereas 'u' cuts it to 32 bits and needs five. 'j' is
  // zigzag, so -1 and -2 become 1 and 3. Parentheses put a length before what they enclose: v(vv)v
  // with 10, 8, 1, 7 gives 0A, 02, 08 01, 07.
  const struct {
    const char* call;
    const char* hex;
  } cases[] = {
      {"b:pack('v', 150)", "96 01"},
      {"b:pack('i', -1)", "FF FF FF FF FF FF FF FF FF 01"},
      {"b:pack('u', -1)", "FF FF FF FF 0F"},
      {"b:pack('j J', -1, -2)", "01 03"},
      {"b:pack('b b', true, false)", "01 00"},
      {"b:pack('d y', 1, -1)", "01 00 00 00 FF FF FF FF"},
      {"b:pack('q', 1)", "01 00 00 00 00 00 00 00"},
      {"b:pack('f F', 1, 1)", "00 00 80 3F 00 00 00 00 00 00 F0 3F"},
      {"b:pack('s c', 'hi', 'yo')", "02 68 69 79 6F"},
      {"b:pack('v(vv)v', 10, 8, 1, 7)", "0A 02 08 01 07"},
      {"b:pack('U', '#0xFFFFFFFFFFFFFFFF')", "FF FF FF FF FF FF FF FF FF 01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(env.Run(std::string("local b = pb.buffer.new() ") + c.call + " return b:tohex()"), c.hex) << c.call;
  EXPECT_EQ(env.Run("local b = pb.buffer('ab', 'cd') return #b, b:len(), b:result(2, 3), b:reset('x'):result()"), "4, 4, bc, x");
  EXPECT_NE(env.Error("pb.buffer.new():pack('(v', 1)").find("unbalanced"), std::string::npos);
  EXPECT_NE(env.Error("pb.buffer.new():pack('w', 1)").find("invalid format"), std::string::npos);
}

TEST_F(PbData, SliceReadsAndNests) {
  // s is a Lua global, and each Run below resumes where the last one stopped, so their order
  // matters.
  env.Run("s = pb.slice.new(pb.fromhex('08 96 01 12 03 08 07 FF 18'))");
  EXPECT_EQ(env.Run("return s:unpack('vv')"), "8, 150");
  EXPECT_EQ(env.Run("return s:unpack('v'), #s"), "18, 5");
  // enter reads the length 3 and limits reads to 08 07 FF; after two reads '@' gives 3, the
  // one-based position within that view.
  EXPECT_EQ(env.Run("s:enter() return s:level(), #s, s:unpack('vv@')"), "2, 3, 8, 7, 3");
  EXPECT_NE(env.Error("s:unpack('v')").find("invalid varint at offset 7"), std::string::npos);
  // The failed read of FF doesn't block leave, which resumes after the nested bytes at 18, decimal
  // 24. A read at the end gives nil.
  EXPECT_EQ(env.Run("local _, n = s:leave() return n, s:unpack('v'), s:unpack('v')"), "1, 24, nil");
  EXPECT_EQ(env.Run("local t = pb.slice('abcdef') t:enter(2, 4) return t:unpack('c', 3), t:unpack('*@', 1)"), "bcd, 1");
  EXPECT_EQ(env.Run("local t = pb.slice(pb.fromhex('FF FF FF FF 00 00 80 3F')) return t:unpack('yf')"), "-1, 1.0");
  EXPECT_EQ(env.Run("local t = pb.slice(pb.fromhex('01 02 03')) return t:unpack('+v', 2)"), "3");
}

TEST_F(PbData, Conversions) {
  EXPECT_EQ(env.Run("local c = pb.conv return c.encode_sint32(-1), c.decode_sint32(1), c.decode_int32(0xFFFFFFFF), c.encode_uint32(-1)"),
            "1, -1, -1, 4294967295");
  // encode_float returns the bit pattern as an integer: 1.0 is 0x3F800000, or 1065353216.
  EXPECT_EQ(env.Run("local c = pb.conv return c.encode_sint64(-3), c.decode_sint64(5), c.encode_float(1.0), c.decode_float(0x3F800000)"),
            "5, -3, 1065353216, 1.0");
  EXPECT_EQ(env.Run("local c = pb.conv return c.decode_double(c.encode_double(-2.5))"), "-2.5");
}

TEST_F(PbData, FilesAndSubmoduleRequires) {
  const std::string path = TempPath("io.bin");
  // dump joins its pieces into one file and stands first in the list because read needs that file.
  EXPECT_EQ(env.Run("return pb.io.dump('" + path + "', 'ab', pb.buffer('cd')), pb.io.read('" + path + "')"), "true, abcd");
  // A missing file gives nil and an error value instead of raising.
  EXPECT_EQ(env.Run("local v, err = pb.io.read('" + path + ".none') return v, err ~= nil"), "nil, true");
  EXPECT_EQ(env.Run("return require('pb.buffer') == pb.buffer, require('pb.slice') == pb.slice, require('pb.conv') == pb.conv"),
            "true, true, true");
}

}  // namespace
}  // namespace tavimoor::pb::test
