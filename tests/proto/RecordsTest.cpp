// The record helpers: lookup by full name, equality and hash, text form, normalising encode,
// refusing a missing string.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.pb.h>

#include "Hex.h"
#include "proto/Records.h"
#include "proto/pb_game.pb.h"

namespace tavimoor::proto::test {
namespace {

// The lookup takes the full name of a message declared in the game schema. An enumeration, a map's
// generated entry type, a name without its package and a message from another schema all give
// null, and NewRecord returns null for an unknown name too.
TEST(Records, FindsOnlyTheSchemasOwnRecords) {
  ASSERT_NE(FindRecordType("pb_game.Account"), nullptr);
  EXPECT_EQ(FindRecordType("pb_game.Account"), pb_game::Account::descriptor());
  EXPECT_EQ(FindRecordType("pb_game.Nope"), nullptr);
  EXPECT_EQ(FindRecordType("pb_game.ELanguage"), nullptr);
  EXPECT_EQ(FindRecordType("pb_game.Account.CurrencyMapEntry"), nullptr);
  EXPECT_EQ(FindRecordType("Account"), nullptr);
  // Linked into the process, but not a game record.
  ASSERT_NE(google::protobuf::FileDescriptorProto::descriptor(), nullptr);
  EXPECT_EQ(FindRecordType("google.protobuf.FileDescriptorProto"), nullptr);
  const auto task = NewRecord("pb_game.Task");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetTypeName(), "pb_game.Task");
  EXPECT_EQ(NewRecord("pb_game.Nope"), nullptr);
}

// Differs from operator== in both special cases: a NaN equals the same NaN, and 0.0 does not equal
// -0.0.
TEST(Records, FloatsCompareByBitPattern) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float a, b;
    bool equal;
  } cases[] = {{nan, nan, true}, {0.0f, -0.0f, false}, {1.5f, 1.5f, true}, {1.5f, 2.5f, false}};
  for (const auto& c : cases) {
    pb_game::SItemFood a, b;
    a.set_countdown(c.a);
    b.set_countdown(c.b);
    EXPECT_EQ(RecordsEqual(a, b), c.equal) << c.a << " vs " << c.b;
    // The hash is compared just for equal records, since unequal ones are allowed to collide.
    if (c.equal) {
        EXPECT_EQ(RecordHash(a), RecordHash(b));
    }
  }
}

// Covers what counts as a difference: a sub-record being present, the order of a list and the
// content of a map, but not the order in which map entries arrived.
TEST(Records, EqualityFollowsPresenceOrderAndMapContent) {
  pb_game::Item absent, empty;
  // Touching the mutable accessor makes the sub-record present though it holds nothing, and that
  // alone makes the two items differ.
  empty.mutable_food();
  EXPECT_FALSE(RecordsEqual(absent, empty));

  pb_game::BuildingDecorate ab, ba;
  ab.add_idxarr(1), ab.add_idxarr(2);
  ba.add_idxarr(2), ba.add_idxarr(1);
  EXPECT_FALSE(RecordsEqual(ab, ba));

  // Maps are key sets: the order entries were added (or met on the wire) does not matter.
  pb_game::Account x, y;
  (*x.mutable_currencymap())["Gold"] = 1;
  (*x.mutable_currencymap())["Silver"] = 2;
  (*y.mutable_currencymap())["Silver"] = 2;
  (*y.mutable_currencymap())["Gold"] = 1;
  (*x.mutable_catmap())[3].set_id(3);
  (*y.mutable_catmap())[3].set_id(3);
  EXPECT_TRUE(RecordsEqual(x, y));
  EXPECT_EQ(RecordHash(x), RecordHash(y));
  (*y.mutable_catmap())[3].mutable_totalincome();
  // An empty sub-record inside a map value is enough, so presence is compared at depth as well.
  EXPECT_FALSE(RecordsEqual(x, y));

  pb_game::Account fromWire, built;
  // Two map entries of field 1, five bytes each: 0A 01 41 is the key "A" and 10 01 the value 1,
  // then "B" with 2. The built record adds them the other way round.
  ASSERT_TRUE(fromWire.ParseFromString(Bytes("0A 05 0A 01 41 10 01 0A 05 0A 01 42 10 02")));
  (*built.mutable_currencymap())["B"] = 2;
  (*built.mutable_currencymap())["A"] = 1;
  EXPECT_TRUE(RecordsEqual(fromWire, built));
  EXPECT_EQ(RecordHash(fromWire), RecordHash(built));

  EXPECT_FALSE(RecordsEqual(pb_game::Task(), pb_game::Seat()));  // different types, both empty
}

// Changes a list element and a map value through the copy and checks that the original keeps its
// own.
TEST(Records, CopiesAreDeep) {
  pb_game::Account original;
  (*original.mutable_regionmap())[1].set_id(1);
  original.add_itemarr()->mutable_food()->set_countdown(2.0f);
  // MergeFromString adds to what is already set, where ParseFromString would clear it first. The
  // tag A0 1F is 500 * 8 + 0 = 4000 as a varint.
  ASSERT_TRUE(original.MergeFromString(Bytes("A0 1F 01")));  // an unknown field 500
  pb_game::Account copy(original);
  EXPECT_TRUE(RecordsEqual(copy, original));
  copy.mutable_itemarr(0)->mutable_food()->set_countdown(3.0f);
  (*copy.mutable_regionmap())[1].set_isunlock(true);
  EXPECT_EQ(original.itemarr(0).food().countdown(), 2.0f);
  EXPECT_FALSE(original.regionmap().at(1).isunlock());
  EXPECT_FALSE(RecordsEqual(copy, original));
}

TEST(Records, TextFormLeavesDefaultsOut) {
  pb_game::Currency c;
  EXPECT_EQ(RecordText(c), "{}");
  c.set_type(pb_game::Gold);
  c.set_num(150);
  EXPECT_EQ(RecordText(c), R"({"Type":"Gold","Num":150})");
  pb_game::Account a;
  a.mutable_taskdata();
  // This is 2^53 + 1, which a double cannot hold. The text form therefore quotes 64-bit integers,
  // while the 32-bit Num above stays a plain number.
  a.set_offlinetime(9007199254740993);
  EXPECT_EQ(RecordText(a), R"({"OffLineTime":"9007199254740993","TaskData":{}})");
}

// The zeros sit in a list element and in a map within a map, so the clean-up has to descend
// through both.
TEST(Records, EncodeNormalisesNegativeZeroEverywhereBelow) {
  pb_game::Account a;
  a.add_itemarr()->mutable_food()->set_countdown(-0.0f);
  (*a.mutable_regionmap())[1].mutable_buildingmap()->operator[](2).mutable_mating()->set_countdown(-0.0f);
  a.mutable_raiseflowersdata()->mutable_pot()->set_surpluswater(1.0f);
  // 2A 00 and 52 00 are the food and mating records: still present, but empty now that their -0.0
  // is gone. The 1.0 at the end, 00 00 80 3F, is written as usual.
  EXPECT_EQ(Hex(EncodeRecord(a)), "12 02 2A 00 22 0C 08 01 12 08 1A 06 08 02 12 02 52 00 CA 01 07 12 05 15 00 00 80 3F");
  pb_game::Account copy(a);
  // The result tells whether anything changed. True here shows that EncodeRecord left the negative
  // zeros in its argument, and the second call finds none.
  EXPECT_TRUE(NormaliseNegativeZero(&copy));
  EXPECT_FALSE(NormaliseNegativeZero(&copy));
  // signbit is needed because -0.0 == 0.0 holds, so a plain comparison would pass either way.
  EXPECT_FALSE(std::signbit(copy.itemarr(0).food().countdown()));
}

// A null pointer stands for a missing string. It is refused before the field is touched, so the
// earlier text survives.
TEST(Records, AMissingStringIsRefused) {
  pb_game::CfgTextLanguage text;
  const std::string hello = "hello";
  SetStringField(text, "Text", &hello);
  EXPECT_EQ(text.text(), "hello");
  // Caught by hand, as EXPECT_THROW would not give access to the parameter name carried by the
  // exception.
  try {
    SetStringField(text, "Text", nullptr);
    FAIL() << "a missing value was accepted";
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.ParamName(), "value");
  }
  EXPECT_EQ(text.text(), "hello");
  // An unknown field name and a field that is not a string are refused with the same exception
  // type.
  EXPECT_THROW(SetStringField(text, "Nope", &hello), std::invalid_argument);
  pb_game::Currency currency;
  EXPECT_THROW(SetStringField(currency, "Num", &hello), std::invalid_argument);
}

}  // namespace
}  // namespace tavimoor::proto::test
