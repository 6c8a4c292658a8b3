// protoc as the outside peer: records written in text format are encoded by protoc, decoded and
// re-encoded by pb, and decoded again by protoc; nothing may change on the way.
#include "PbTestSupport.h"
#include "proto/Records.h"
#include "proto/pb_game.pb.h"

namespace tavimoor::pb::test {
namespace {

// Passes records between protoc, run as a separate program, and pb, run inside a Lua state, and
// checks that both read the same data. Bytes enter Lua as a global string and come back out with
// their explicit length. PbPeer does the whole trip for each fixture; the PbPeerValues tests then
// look at single steps: the values pb decodes, the text protoc reads from pb's output, and byte
// equality with the generated records.
class PbPeer : public testing::TestWithParam<const char*> {
protected:
  LuaEnv env;
};

TEST_P(PbPeer, RoundTripThroughTheModuleChangesNothing) {
  const std::string type = GetParam();
  // Anything but the first two names falls through to cfg_global, so a new type in the Values list
  // below needs its own case here.
  std::string fixture = type == "Account" ? "account" : type == "CfgCat" ? "cfg_cat" : "cfg_global";
  const std::string bytes = ProtocEncode(type, std::string(TAVIMOOR_PB_FIXTURES) + "/" + fixture + ".txtpb");
  // Without this, an empty record would pass unnoticed, since both sides would decode to the same
  // empty text.
  ASSERT_FALSE(bytes.empty());
  SetGlobalBytes(env.L, "bytes", bytes);
  lua_State* L = env.L;
  ASSERT_EQ(env.Run("again = pb.encode('pb_game." + type + "', pb.decode('pb_game." + type + "', bytes)) return type(again)"), "string");
  lua_getglobal(L, "again");
  // Encoded records can hold zero bytes, so the length comes from lua_rawlen; a plain C string
  // would stop at the first zero.
  const std::string again(lua_tostring(L, -1), lua_rawlen(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(ProtocDecode(type, again), ProtocDecode(type, bytes));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PbPeer, testing::Values("Account", "CfgCat", "CfgGlobal"));

TEST(PbPeerValues, DecodedAccountHoldsWhatTheTextSaid) {
  LuaEnv env;
  SetGlobalBytes(env.L, "bytes", ProtocEncode("Account", std::string(TAVIMOOR_PB_FIXTURES) + "/account.txtpb"));
  env.Run("a = pb.decode('pb_game.Account', bytes)");
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the 64-bit
  // fields must stay integers. 3000000000 and 4000000000 are above the int32 maximum and would
  // turn negative if read as signed.
  EXPECT_EQ(env.Run("return a.OffLineTime, a.LotterySilverTime, a.LotteryGoldTime, a.ItemGuidIdx, a.ItemArr[1].Guid, a.GuidId"),
            "9007199254740993, -9007199254740993, 9223372036854775807, 3000000000, 4000000000, -2147483648");
  EXPECT_EQ(env.Run("return a.CurrencyMap.Gold, a.CurrencyMap[''], a.ItemArr[3].Type, a.CatMap[-100].Id, a.RegionMap[-2].BuildingMap[5].Type"),
            "-3, 7, 42, -100, Nursery");
  EXPECT_EQ(env.Run("return a.RegionMap[-2].BuildingMap[5].Nursery.InfoArr[1].CatFood.Food.CountDown, #a.RegionMap[-2].BuildingMap[5].SeatArr"),
            "-2.5, 3");
  EXPECT_EQ(env.Run("return table.concat(a.CatMap[3].OrnamentIds, ' '), a.DiscoveryData.RoadMap[1].RewardItem.Count, type(a.TaskData)"),
            "1 -2 300, 5, table");
}

TEST(PbPeerValues, ProtocReadsWhatTheModuleWrites) {
  LuaEnv env;
  // The leading # marks a 64-bit integer given as a string. CountDown = -0.0 counts as the default
  // and is left out, so the Food block expected below is empty, while the empty Nursery table is
  // still written as a present message.
  env.Run("s = pb.encode('pb_game.Account', {CurrencyMap = {Gold = 5}, RegionMap = {[-1] = {Id = 2, BuildingMap = {[0] = {Nursery = {}}}}},"
          " OffLineTime = '#-9007199254740993', ItemGuidIdx = 4294967295, ItemArr = {{Guid = 1, Food = {CountDown = -0.0}}}})");
  lua_getglobal(env.L, "s");
  const std::string bytes(lua_tostring(env.L, -1), lua_rawlen(env.L, -1));
  lua_pop(env.L, 1);
  EXPECT_EQ(ProtocDecode("Account", bytes),
            "CurrencyMap {\n  key: \"Gold\"\n  value: 5\n}\n"
            "ItemArr {\n  Guid: 1\n  Food {\n  }\n}\n"
            "ItemGuidIdx: 4294967295\n"
            "RegionMap {\n  key: -1\n  value {\n    Id: 2\n    BuildingMap {\n      key: 0\n      value {\n        Nursery {\n        }\n      }\n    }\n  }\n}\n"
            "OffLineTime: -9007199254740993\n");
}

// With at most one entry per map (so that entry order is fixed) the module writes exactly the
// bytes the generated records write.
TEST(PbPeerValues, WritesTheSameBytesAsTheGeneratedRecords) {
  pb_game::Account a;
  (*a.mutable_currencymap())[""] = 0;
  pb_game::Item* item = a.add_itemarr();
  item->set_guid(4000000000u);
  item->set_type(static_cast<pb_game::EItemType>(42));
  item->mutable_food()->set_countdown(-0.0f);
  item->mutable_buildling();
  // An Item with nothing set still has to be written, with length zero, or the array would lose an
  // element.
  a.add_itemarr();
  a.set_itemguididx(1);
  pb_game::Building& b = (*(*a.mutable_regionmap())[-7].mutable_buildingmap())[0];
  b.set_type(pb_game::Mating);
  b.mutable_mating()->set_countdown(0.5f);
  b.mutable_nursery()->add_infoarr()->mutable_catfood()->set_count(-1);
  b.add_seatarr();
  pb_game::Cat& cat = (*a.mutable_catmap())[3];
  cat.set_birthday("2024");
  cat.add_ornamentids(-5);
  cat.add_ornamentids(0);
  a.set_offlinetime(-9007199254740993);
  a.mutable_answerdata()->mutable_todayanswers()->insert({0, 0});
  (*a.mutable_discoverydata()->mutable_roadmap())[1].mutable_rewarditem();
  a.mutable_taskdata();
  a.mutable_dogshopdata()->add_shopgoodids(1);
  a.mutable_raiseflowersdata()->mutable_pot();
  (*a.mutable_buildingdecoratemap())[2].add_idxarr(300);
  a.set_catincomeadditiontimecd(1);
  const std::string bytes = proto::EncodeRecord(a);

  LuaEnv env;
  SetGlobalBytes(env.L, "bytes", bytes);
  env.Run("again = pb.encode('pb_game.Account', pb.decode('pb_game.Account', bytes))");
  lua_getglobal(env.L, "again");
  const std::string again(lua_tostring(env.L, -1), lua_rawlen(env.L, -1));
  lua_pop(env.L, 1);
  EXPECT_EQ(again, bytes);
}

}  // namespace
}  // namespace tavimoor::pb::test
