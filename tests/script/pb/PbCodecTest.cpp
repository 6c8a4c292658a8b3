// pb.encode / pb.decode on the game schema: the fixed byte layout, value mapping, options, hooks,
// and malformed input.
#include "PbTestSupport.h"

namespace tavimoor::pb::test {
namespace {

// One encoding case: the type name without its package, the value to encode, and the expected
// bytes as pb.tohex prints them. An empty hex means that nothing is written.
struct Vector {
  const char* type;
  const char* table;  // a Lua expression
  const char* hex;
};

// Every test gets a new environment. Within one test, options, hooks and Lua globals carry over
// from one Run to the next, while a chunk's locals do not. DefaultValueOptions, for example, ends
// with enum_as_value on, yet a later test expects 'Gold' and not 3. Run gives the returned values
// as text joined by ", ".
class PbCodec : public testing::Test {
protected:
  LuaEnv env;
};

// A tag is the field number times 8 plus the wire type, so 08 is field 1 as a varint and 12 is
// field 2 with a length. Varints hold seven bits a byte, lowest first: 96 01 is 22 + 128 = 150.
// Fields come out by number, whatever the order in the table. Zero scalars, empty strings and
// empty lists are left out, but an empty record is written with length 0, and a map entry writes
// its key and value even when both are zero. A negative integer takes ten bytes.
TEST_F(PbCodec, EncodesTheSchemaByteLayout) {
  const Vector vectors[] = {
      {"Currency", "{Type = 'Gold', Num = 150, bCatParam = true}", "08 03 10 96 01 18 01"},
      {"Currency", "{Num = -1}", "10 FF FF FF FF FF FF FF FF FF 01"},
      {"Currency", "{Type = 'Gold', Num = 0, bCatParam = false}", "08 03"},
      {"Item", "{Id = 7, Buildling = {}}", "10 07 32 00"},
      {"Item", "{NewTag = true, Id = 1, Guid = 2}", "08 02 10 01 38 01"},
      {"BuildingDecorate", "{IdPre = 5, IdxArr = {1, 2, 300}}", "08 05 12 04 01 02 AC 02"},
      {"BuildingDecorate", "{IdxArr = {}}", ""},
      {"BuildingDecorate", "{IdxArr = {-1}}", "12 0A FF FF FF FF FF FF FF FF FF 01"},
      {"SItemFood", "{CountDown = -0.0}", ""},
      {"CfgTextLanguage", "{Id = '', Text = 'x'}", "12 01 78"},
      {"CfgGlobal", "{DogShopFakeLotterys = {3, 4}}", "DA 01 02 03 04"},
      {"CfgCat", "{WorkLevel = {A = 2}}", "92 01 05 0A 01 41 10 02"},
      {"CfgCat", "{WorkLevel = {[''] = 0}}", "92 01 04 0A 00 10 00"},
      {"DogShop", "{BuyCountMap = {[0] = 0}}", "5A 04 08 00 10 00"},
      {"Account", "{}", ""},
      {"Account", "{CatIncomeAdditionTimeCD = 1}", "F8 01 01"},
      {"Account", "{RegionMap = {[3] = {}}}", "22 04 08 03 12 00"},
      {"Account", "{ItemGuidIdx = 3000000000}", "18 80 BC C1 96 0B"},
      {"Account", "{OffLineTime = 9007199254740993}", "30 81 80 80 80 80 80 80 10"},
      {"Account", "{TaskData = {}}", "B2 01 00"},
      {"Building", "{Type = 'Nursery', Nursery = {}, Mating = {}}", "28 03 4A 00 52 00"},
      {"DogShop", "{ShopGoodIds = {1}, BuyedGoodIds = {2}, ChooseGoodIds = {3}}", "22 01 01 2A 01 02 32 01 03"},
      {"Cat", "{OrnamentIds = {5}}", "5A 01 05"},
      {"Work", "{CatIdArr = {1}}", "1A 01 01"},
      {"Discovery", "{UnlockZoneIds = {1}}", "0A 01 01"},
      {"Task", "{Id = 1}", "08 01"},
      {"Server_Request", "{Method = 'pb_game.Task', SerializedRequest = pb.encode('pb_game.Task', {Id = 1})}",
       "0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"},
  };
  // The account row with 9007199254740993 is 2^53 + 1, which a double cannot hold, so it fails if
  // an integer passes through a float on its way out.
  for (const Vector& v : vectors) {
    EXPECT_EQ(env.Run(std::string("return pb.tohex(pb.encode('pb_game.") + v.type + "', " + v.table + "))"), v.hex)
        << v.type << " " << v.table;
  }
}

// Looser Lua values that still encode. Enums go by name, number or numeric text; integers may be
// whole floats or text, where a leading '#' allows decimal or hex, so '#0x10' gives 16. A number
// given for a string field becomes its text. Keys that name no field are ignored by default. 1e300
// is too large for a 32-bit float and becomes infinity, 00 00 80 7F in little-endian order.
TEST_F(PbCodec, AcceptsTheDocumentedValueForms) {
  const Vector vectors[] = {
      {"Currency", "{Type = 3}", "08 03"},
      {"Currency", "{Type = '3'}", "08 03"},
      {"Currency", "{Num = 3.0}", "10 03"},
      {"Currency", "{Num = '7'}", "10 07"},
      {"Currency", "{Num = '#0x10'}", "10 10"},
      {"Currency", "{Num = '#-1'}", "10 FF FF FF FF FF FF FF FF FF 01"},
      {"Currency", "{bCatParam = 0}", "18 01"},  // truthiness: 0 is true in Lua
      {"Currency", "{Num = 1, Bogus = 2, [5] = 3}", "10 01"},
      {"Account", "{OffLineTime = '#9007199254740993'}", "30 81 80 80 80 80 80 80 10"},
      {"Item", "{Guid = '#0xFFFFFFFF'}", "08 FF FF FF FF 0F"},
      {"CfgTextLanguage", "{Id = 12}", "0A 02 31 32"},
      {"SItemFood", "{CountDown = 1e300}", "0D 00 00 80 7F"},
      {"SItemFood", "{CountDown = '-1e300'}", "0D 00 00 80 FF"},
  };
  for (const Vector& v : vectors) {
    // The type name starts with a dot here and has none in the layout test; both forms must find
    // the same type.
    EXPECT_EQ(env.Run(std::string("return pb.tohex(pb.encode('.pb_game.") + v.type + "', " + v.table + "))"), v.hex)
        << v.type << " " << v.table;
  }
}

TEST_F(PbCodec, NaNIsWrittenAndNegativeZeroIsNot) {
  // Five bytes are the tag, 0x0D = 13, and a 32-bit float. The NaN's own bits are not compared.
  // Its counterpart, -0.0, is a row of the layout test and encodes to nothing.
  EXPECT_EQ(env.Run("local s = pb.encode('pb_game.SItemFood', {CountDown = 0/0}) return #s, s:byte(1)"), "5, 13");
  // NaN is the one value that differs from itself, so this comparison is the test for it.
  EXPECT_EQ(env.Run("local t = pb.decode('pb_game.SItemFood', pb.encode('pb_game.SItemFood', {CountDown = 0/0}))"
                    " return t.CountDown ~= t.CountDown"),
            "true");
}

// Each message is matched by a part of it, so text around that part may change. A bad map key is
// reported under the field name 'key', since a map entry is encoded as a small record with a key
// and a value.
TEST_F(PbCodec, RejectsValuesOfTheWrongKindNamingTheField) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"pb.encode('pb_game.Nope', {})", "type 'pb_game.Nope' does not exist"},
      {"pb.encode('pb_game.Currency', {Num = 'x'})", "'Num'"},
      {"pb.encode('pb_game.Currency', {Num = 1.5})", "'Num' (number has no integer representation)"},
      {"pb.encode('pb_game.Currency', {Type = 'Platinum'})", "unknown enum value 'Platinum' for field 'Type'"},
      {"pb.encode('pb_game.Account', {ItemArr = 5})", "'ItemArr' (table expected, got number)"},
      {"pb.encode('pb_game.Item', {Food = true})", "'Food' (table expected, got boolean)"},
      {"pb.encode('pb_game.CfgTextLanguage', {Text = {}})", "'Text' (string expected, got table)"},
      {"pb.encode('pb_game.Account', {CatMap = {[1.5] = {}}})", "'key'"},
      {"pb.encode('pb_game.Currency', 5)", "table expected"},
  };
  for (const auto& c : cases) EXPECT_NE(env.Error(c.call).find(c.message), std::string::npos) << c.call;
}

TEST_F(PbCodec, StrictEncodeNamesTheKeyThatIsNoField) {
  const char* table = "{ItemArr = {{Id = 1}, {Food = {CountDown = 1, Bogus = 2}}}}";
  // 13 bytes: the first item takes 4 (12 02 10 01). The second takes 9: two for its own tag and
  // length, two for those of Food, and five for the float. Bogus adds none.
  EXPECT_EQ(env.Run(std::string("return #pb.encode('pb_game.Account', ") + table + ")"), "13");  // ignored by default
  env.Run("pb.option('strict_encode')");
  const struct {
    const char* table;
    const char* message;
  } cases[] = {
      {table, "key 'Bogus' names no field of 'pb_game.SItemFood' (at ItemArr[2].Food.Bogus)"},
      {"{CatMap = {[5] = {Id = 1, Nme = 'x'}}}", "key 'Nme' names no field of 'pb_game.Cat' (at CatMap[5].Nme)"},
      {"{Bogus = 1}", "key 'Bogus' names no field of 'pb_game.Account' (at Bogus)"},
      {"{[1] = 1}", "key '1' names no field of 'pb_game.Account' (at [1])"},
  };
  // The path in the message leads from the outermost table to the stray key: list elements by
  // position from 1, map entries by key, and nested fields after a dot. A key that is not a string
  // is shown in brackets, as in [1].
  for (const auto& c : cases)
    EXPECT_NE(env.Error(std::string("pb.encode('pb_game.Account', ") + c.table + ")").find(c.message), std::string::npos) << c.table;
  // List positions and map keys are not mistaken for unknown fields in strict mode. The item takes
  // 4 bytes and the map entry 8.
  EXPECT_EQ(env.Run("return #pb.encode('pb_game.Account', {ItemArr = {{Id = 1}}, CatMap = {[5] = {Id = 1}}})"), "12");
  env.Run("pb.option('no_strict_encode')");
  EXPECT_EQ(env.Run(std::string("return #pb.encode('pb_game.Account', ") + table + ")"), "13");
}

// The kind of a field decides what its absence looks like. A scalar reads as its zero value, an
// enum as the name of its number 0, and a list or map as an empty table. A record stays nil, so a
// script can tell a missing record from an empty one.
TEST_F(PbCodec, DecodesPresenceDefaultsAndUnknownEnumNumbers) {
  // A present, empty sub-record is a table; the absent one stays nil.
  EXPECT_EQ(env.Run("local t = pb.decode('pb_game.Item', pb.fromhex('10 07 32 00'))"
                    " return t.Id, type(t.Buildling), next(t.Buildling), t.Food, t.Type, t.Count, t.NewTag"),
            "7, table, nil, nil, ItemFood, 0, false");
  // Absent scalars take zero values, lists and maps are empty tables, records stay absent.
  EXPECT_EQ(env.Run("local a = pb.decode('pb_game.Account')"
                    " return a.ItemGuidIdx, a.IsDay, a.OffLineTime, next(a.CurrencyMap), #a.ItemArr, a.AnswerData"),
            "0, false, 0, nil, 0, nil");
  EXPECT_EQ(env.Run("return pb.decode('pb_game.Account', pb.fromhex('B2 01 00')).TaskData ~= nil"), "true");
  EXPECT_EQ(env.Run("local r = pb.decode('pb_game.Account', pb.fromhex('22 04 08 03 12 00')).RegionMap[3]"
                    " return r.Id, r.IsUnlock, next(r.BuildingMap)"),
            "0, false, nil");
  EXPECT_EQ(env.Run("local b = pb.decode('pb_game.Building', pb.fromhex('28 03 4A 00 52 00'))"
                    " return b.Type, type(b.Nursery), type(b.Mating), b.None"),
            "Nursery, table, table, nil");
  // Number 9 has no name in this enum, so it stays a number and encodes back to the same bytes
  // instead of being lost.
  EXPECT_EQ(env.Run("local c = pb.decode('pb_game.Currency', pb.fromhex('08 09'))"
                    " return c.Type, pb.tohex(pb.encode('pb_game.Currency', c))"),
            "9, 08 09");
  EXPECT_EQ(env.Run("return pb.decode('pb_game.Currency', pb.fromhex('10 FF FF FF FF FF FF FF FF FF 01')).Num"), "-1");
  // The value is above the signed 32-bit range and must not come back negative.
  EXPECT_EQ(env.Run("return pb.decode('pb_game.Account', pb.fromhex('18 80 BC C1 96 0B')).ItemGuidIdx"), "3000000000");
  EXPECT_EQ(env.Run("local r = pb.decode('pb_game.CfgSignInfo', pb.fromhex('12 06 08 01 10 02 18 03')).SeatArr[1]"
                    " return r.RewardType, r.RewardId, r.RewardNum"),
            "1, 2, 3");
}

// A list field is accepted packed into one length-delimited run, as one tag per element, or as a
// mix of both with other fields in between. Elements keep the order in which they arrive: the last
// row reads 1 2, then 3, then IdPre, then 4.
TEST_F(PbCodec, DecodesListsAndMapsInEveryAcceptedForm) {
  const struct {
    const char* hex;
    const char* expected;
  } lists[] = {
      {"08 05 12 04 01 02 AC 02", "5: 1 2 300"},
      {"08 05 10 01 10 02 10 AC 02", "5: 1 2 300"},
      {"12 02 01 02 10 03 08 05 12 01 04", "5: 1 2 3 4"},
  };
  for (const auto& c : lists) {
    EXPECT_EQ(env.Run(std::string("local t = pb.decode('pb_game.BuildingDecorate', pb.fromhex('") + c.hex +
                      "')) return t.IdPre .. ': ' .. table.concat(t.IdxArr, ' ')"),
              c.expected)
        << c.hex;
  }
  // Map entries: a missing key or value is filled in; a repeated key keeps the last value.
  EXPECT_EQ(env.Run("local m = pb.decode('pb_game.Account', pb.fromhex('22 02 08 03 22 02 12 00')).RegionMap"
                    " return type(m[3]), type(m[0]), m[3].Id"),
            "table, table, 0");
  EXPECT_EQ(env.Run("return pb.decode('pb_game.CfgCat', pb.fromhex('92 01 05 0A 01 41 10 02 92 01 05 0A 01 41 10 05')).WorkLevel.A"),
            "5");
  // The entry holds the key 'A' and no value, so the value becomes 0 and the key is not dropped.
  EXPECT_EQ(env.Run("return pb.decode('pb_game.CfgCat', pb.fromhex('92 01 03 0A 01 41')).WorkLevel.A"), "0");
  // A singular record met twice merges.
  EXPECT_EQ(env.Run("local t = pb.decode('pb_game.Account', pb.fromhex('B2 01 02 08 01 B2 01 02 10 02')).TaskData"
                    " return t.Id, t.TmpParam1"),
            "1, 2");
}

// The global `big` holds three 64-bit fields: 2^53 + 1, its negative, and 5. The first two cannot
// pass through a double unchanged, so they show whether a mode keeps every digit.
TEST_F(PbCodec, Int64Modes) {
  env.Run("big = pb.fromhex('30 81 80 80 80 80 80 80 10 38 FF FF FF FF FF FF FF EF FF 01 40 05')");
  EXPECT_EQ(env.Run("local a = pb.decode('pb_game.Account', big) return a.OffLineTime, a.LotterySilverTime, a.LotteryGoldTime"),
            "9007199254740993, -9007199254740993, 5");
  env.Run("pb.option('int64_as_string')");
  // Large values become text with a leading '#', while the small 5 remains an integer, so a script
  // in this mode can meet both kinds in the same field type.
  EXPECT_EQ(env.Run("local a = pb.decode('pb_game.Account', big) return a.OffLineTime, a.LotterySilverTime, math.type(a.LotteryGoldTime)"),
            "#9007199254740993, #-9007199254740993, integer");
  // The '#' text is also a valid input form, so decoding and encoding again gives the same bytes.
  EXPECT_EQ(env.Run("return pb.tohex(pb.encode('pb_game.Account', pb.decode('pb_game.Account', big)))"),
            "30 81 80 80 80 80 80 80 10 38 FF FF FF FF FF FF FF EF FF 01 40 05");
  // Taken without switching int64_as_string off first: the newer mode replaces the older one.
  env.Run("pb.option('int64_as_hexstring')");
  EXPECT_EQ(env.Run("return pb.decode('pb_game.Account', big).OffLineTime"), "#0x20000000000001");
  EXPECT_EQ(env.Run("return pb.tohex(pb.encode('pb_game.Account', {OffLineTime = '#0x20000000000001'}))"),
            "30 81 80 80 80 80 80 80 10");
}

// Offsets count from 0 at the start of the whole input, also inside nested records, and point at
// the start of the piece that could not be read. In 12 03 08 FF FF the item's varint starts at
// offset 3. In 12 01 08 12 the item ends after 08, so its value must not borrow the 12 that
// follows. Fields that would be skipped are checked for length as well.
TEST_F(PbCodec, RaisesNamingTheOffsetOnMalformedBytes) {
  const struct {
    const char* type;
    const char* hex;
    const char* message;
  } cases[] = {
      {"Currency", "FF", "offset 0"},
      {"Server_Request", "FF", "offset 0"},
      {"Currency", "08", "offset 1"},
      {"Currency", "08 FF FF", "offset 1"},
      {"Currency", "08 FF FF FF FF FF FF FF FF FF FF 01", "offset 1"},  // eleven-byte varint
      {"Account", "12 05 08 01", "offset 1: length past the end"},
      {"Account", "12 03 08 FF FF", "offset 3"},  // inside the nested Item
      {"Currency", "15 00 00 00", "offset 1: truncated fixed32"},  // of another wire type: skipped, still checked
      {"Account", "12 01 08 12", "offset 3"},  // a varint cut short by the end of its record
      {"Currency", "7F", "offset 1: invalid wire type"},
      {"Currency", "0F", "offset 1: invalid wire type"},
      {"Currency", "00", "offset 0: invalid field number"},
      {"Currency", "0C", "offset 0: end of group without a start"},
      {"Currency", "AA 07 05 01", "offset 2: length past the end"},  // an unknown field, still checked
      {"Currency", "AB 07 08 01", "unterminated group"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(env.Error(std::string("pb.decode('pb_game.") + c.type + "', pb.fromhex('" + c.hex + "'))").find(c.message),
              std::string::npos)
        << c.type << " " << c.hex;
  }
}

// The tags use field numbers 100 and 101, which the type does not have, with a varint, a fixed64,
// a length, a fixed32 and a group in turn. Num comes last, so reading 5 shows that every skip
// stopped at the right byte. The 08 01 inside the group belongs to the group and is passed over
// with it.
TEST_F(PbCodec, SkipsUnknownFieldsOfEveryWireType) {
  EXPECT_EQ(env.Run("local c = pb.decode('pb_game.Currency', pb.fromhex('A0 06 05 A9 06 01 02 03 04 05 06 07 08 AA 06 01 00 AD 06 01 02 03 04 AB 06 08 01 AC 06 10 05'))"
                    " return c.Num"),
            "5");
}

// Decoding into a table merges into what it holds: the scalar goes from 9 to 5, the list 7 gains 1
// and 2 at its end, and a key that is no field is left alone. A caller that reuses a table must
// empty its lists first if it wants just the new elements.
TEST_F(PbCodec, DecodesIntoAGivenTable) {
  EXPECT_EQ(env.Run("local t = {IdPre = 9, IdxArr = {7}, Extra = 'kept'}"
                    " local r = pb.decode('pb_game.BuildingDecorate', pb.fromhex('08 05 12 02 01 02'), t)"
                    " return r == t, t.IdPre, table.concat(t.IdxArr, ' '), t.Extra"),
            "true, 5, 7 1 2, kept");
}

// The options build on each other here, since one environment runs all the steps; their order
// matters.
TEST_F(PbCodec, DefaultValueOptions) {
  EXPECT_EQ(env.Run("pb.option('no_default_values') local t = pb.decode('pb_game.Currency', pb.fromhex('10 05'))"
                    " return t.Type, t.Num, t.bCatParam"),
            "nil, 5, nil");
  // The missing field is not stored in the table. Reading it falls through the metatable to the
  // type's shared defaults, so rawget gives nil where a plain read gives the zero value's name.
  EXPECT_EQ(env.Run("pb.option('use_default_metatable') local t = pb.decode('pb_game.Currency', pb.fromhex('10 05'))"
                    " return rawget(t, 'Type'), t.Type, getmetatable(t) == pb.defaults('pb_game.Currency')"),
            "nil, LotteryTicketSilver, true");
  EXPECT_EQ(env.Run("pb.option('auto_default_values') pb.option('decode_default_message')"
                    " local a = pb.decode('pb_game.Account') return a.AnswerData.DoAnswerDate, type(a.DiscoveryData.RoadMap)"),
            "0, table");
  // An explicit zero is now written. Type and bCatParam, which the table does not mention, still
  // add no bytes.
  EXPECT_EQ(env.Run("pb.option('no_decode_default_message') pb.option('encode_default_values')"
                    " return pb.tohex(pb.encode('pb_game.Currency', {Num = 0}))"),
            "10 00");
  EXPECT_EQ(env.Run("pb.option('no_encode_default_values') pb.option('enum_as_value')"
                    " return pb.decode('pb_game.Currency', pb.fromhex('08 03')).Type"),
            "3");
  EXPECT_NE(env.Error("pb.option('bogus')").find("invalid option"), std::string::npos);
}

// WorkArr does not occur in the input, so the third result shows that the metatable is also set on
// the empty list made for an absent field.
TEST_F(PbCodec, ArrayAndMapMetatables) {
  EXPECT_EQ(env.Run("local A, M = {}, {} pb.defaults('*array', A) pb.defaults('*map', M)"
                    " local a = pb.decode('pb_game.Account', pb.fromhex('12 00 0A 04 0A 00 10 01'))"
                    " return getmetatable(a.ItemArr) == A, getmetatable(a.CurrencyMap) == M, getmetatable(a.WorkArr) == A"),
            "true, true, true");
}

TEST_F(PbCodec, DecodeAndEncodeHooks) {
  // Setting a hook returns the one it replaces, here nil, which is kept in a global for the next
  // Run.
  env.Run("prev = pb.hook('pb_game.Currency', function(c) return c.Num end)");
  // A registered hook does nothing until enable_hooks is set, so the record still decodes to a
  // table.
  EXPECT_EQ(env.Run("return prev, type(pb.decode('pb_game.Cat', pb.fromhex('42 02 10 05')).TotalIncome)"), "nil, table");
  // The hook's return value takes the place of the decoded table, both in a field of another
  // record and, on the next line, as the result of decode itself.
  EXPECT_EQ(env.Run("pb.option('enable_hooks') return pb.decode('pb_game.Cat', pb.fromhex('42 02 10 05')).TotalIncome"), "5");
  EXPECT_EQ(env.Run("return pb.decode('pb_game.Currency', pb.fromhex('10 07'))"), "7");
  // Passing nil removes the hook and returns the old function; a call with the type name alone
  // just reads the current one.
  EXPECT_EQ(env.Run("return type(pb.hook('pb_game.Currency', nil)), pb.hook('pb_game.Currency')"), "function, nil");
  env.Run("pb.encode_hook('pb_game.Currency', function(v) if type(v) == 'number' then return {Num = v} end end)");
  // Encode hooks have a switch of their own. While it is off, a plain number is still refused
  // where a record is expected.
  EXPECT_NE(env.Error("pb.encode('pb_game.Cat', {TotalIncome = 5})").find("'TotalIncome'"), std::string::npos);
  EXPECT_EQ(env.Run("pb.option('enable_enchooks') return pb.tohex(pb.encode('pb_game.Cat', {TotalIncome = 5, Id = 1}))"),
            "08 01 42 02 10 05");
  // The outermost value goes through its encode hook too: 4 becomes {Num = 4}, which encodes to 10
  // 04.
  EXPECT_EQ(env.Run("return pb.tohex(pb.encode('pb_game.Currency', 4))"), "10 04");
  // Hooks may fail; the error reaches the caller and the module stays usable.
  env.Run("pb.hook('pb_game.Task', function() error('hook refused') end)");
  EXPECT_NE(env.Error("pb.decode('pb_game.Account', pb.fromhex('B2 01 00'))").find("hook refused"), std::string::npos);
  // Whatever would change the types under the decoder is refused while a hook runs, and the
  // current state stays (the next line decodes with it).
  for (const std::string call : {"pb.clear()", "pb.state(nil)"}) {
    env.Run("pb.hook('pb_game.Task', function() " + call + " end)");
    // The input is empty, so this also shows that a hook runs for a record without any fields set.
    EXPECT_NE(env.Error("pb.decode('pb_game.Task', '')").find("inside a hook"), std::string::npos) << call;
  }
  EXPECT_EQ(env.Run("pb.hook('pb_game.Task', nil) return pb.decode('pb_game.Task', pb.fromhex('08 02')).Id"), "2");
}

// The arguments of pack and the results of unpack stand for the fields in order of number: Type,
// Num, bCatParam. A nil keeps its place but writes nothing. With a buffer as second argument, the
// bytes go after what it holds, here 78 for 'x', and the buffer itself is returned.
TEST_F(PbCodec, PackAndUnpackFollowFieldNumbers) {
  EXPECT_EQ(env.Run("return pb.tohex(pb.pack('pb_game.Currency', 'Gold', 150, true))"), "08 03 10 96 01 18 01");
  EXPECT_EQ(env.Run("return pb.tohex(pb.pack('pb_game.Currency', nil, 5))"), "10 05");
  EXPECT_EQ(env.Run("return pb.unpack('pb_game.Currency', pb.fromhex('08 03 10 96 01 18 01'))"), "Gold, 150, true");
  EXPECT_EQ(env.Run("local b = pb.buffer.new('x') return pb.pack('pb_game.Task', b, 1) == b, b:tohex()"), "true, 78 08 01");
}

TEST_F(PbCodec, EncodingAppendsToABufferAndDecodingReadsBuffersAndSlices) {
  // Two encodings in one buffer have no boundary between them and decode as a single record, in
  // which the later Id, 2, wins.
  EXPECT_EQ(env.Run("local b = pb.buffer.new() pb.encode('pb_game.Task', {Id = 1}, b) local r = pb.encode('pb_game.Task', {Id = 2}, b)"
                    " return r == b, b:tohex(), pb.decode('pb_game.Task', b).Id"),
            "true, 08 01 08 02, 2");
  // unpack('v') reads the tag 0A and enter narrows the slice to the two bytes its length
  // announces, so decode sees just 08 07.
  EXPECT_EQ(env.Run("local s = pb.slice.new(pb.fromhex('0A 02 08 07')) s:unpack('v') s:enter()"
                    " return pb.decode('pb_game.Task', s).Id"),
            "7");
}

}  // namespace
}  // namespace tavimoor::pb::test
