// pb.decode / pb.encode of a game save against libprotobuf's generated code on the same bytes.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "proto/pb_game.pb.h"
#include "script/pb/pb.h"

namespace {

// A save of about 11 KB: 200 items, 50 cats with nested records, maps of 10 to 50 entries.
std::string MakeSave() {
  // The fixed seed makes every run draw the same values in the same order, so adding, removing or
  // moving a next() call changes every random field after it.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t mod) {
    // Unsigned arithmetic wraps at 2^32, which this generator relies on. The shift drops the low
    // bits, whose cycles are very short with such a modulus, and the remainder gives 0 to mod - 1,
    // so mod must not be 0.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % mod;
  };
  pb_game::Account a;
  const char* currencies[] = {"Silver", "Gold", "TicketSilver", "TicketGold", "Seed", "Fertilizer", "Key", "Dice", "Star", "Heart"};
  for (const char* c : currencies) (*a.mutable_currencymap())[c] = static_cast<int32_t>(next(100000));
  for (int i = 0; i < 200; ++i) {
    pb_game::Item* item = a.add_itemarr();
    item->set_guid(static_cast<uint32_t>(i + 1));
    item->set_id(static_cast<int32_t>(1000 + next(500)));
    item->set_type(static_cast<pb_game::EItemType>(next(7)));
    item->set_count(static_cast<int32_t>(1 + next(20)));
    // Dividing by 4 gives quarters from 0 to 249.75, which a float holds exactly.
    if (i % 3 == 0) item->mutable_food()->set_countdown(static_cast<float>(next(1000)) / 4.0f);
    // The mutable_ call alone marks the submessage as present, so it is written as a tag and a
    // zero length even with no field set.
    if (i % 5 == 0) item->mutable_buildling();
    item->set_newtag(i % 7 == 0);
  }
  a.set_itemguididx(200);
  for (int r = 0; r < 5; ++r) {
    pb_game::Region& region = (*a.mutable_regionmap())[r + 1];
    region.set_id(r + 1);
    region.set_isunlock(true);
    for (int b = 0; b < 10; ++b) {
      pb_game::Building& building = (*region.mutable_buildingmap())[b];
      building.set_id(static_cast<int32_t>(next(300)));
      building.set_regionid(r + 1);
      building.set_posid(b);
      building.set_isunlock(b % 2 == 0);
      building.set_type(static_cast<pb_game::EBuildingType>(next(5)));
      if (b % 4 == 0) {
        pb_game::BuildingNursery* n = building.mutable_nursery();
        n->set_space(4);
        pb_game::BuildingNurseryInfo* info = n->add_infoarr();
        info->set_catid(static_cast<int32_t>(next(50)));
        info->set_countdown(30.5f);
        info->mutable_catfood()->set_id(1001);
      } else {
        building.mutable_normalland();
      }
      for (int s = 0; s < 2; ++s) building.add_seatarr()->set_catid(static_cast<int32_t>(next(50)));
    }
  }
  for (int c = 0; c < 50; ++c) {
    pb_game::Cat& cat = (*a.mutable_catmap())[c + 1];
    cat.set_id(c + 1);
    cat.set_type(static_cast<pb_game::ECatType>(next(2)));
    // The day runs from 10 to 27, so it always has two digits and is a real date in March.
    cat.set_birthday("2024-03-" + std::to_string(10 + next(18)) + " 12:00:00");
    cat.set_weight(std::to_string(2 + next(5)) + ".5kg");
    cat.set_regionid(static_cast<int32_t>(1 + next(3)));
    cat.set_buildingposid(static_cast<int32_t>(next(10)));
    cat.set_isnew(c % 9 == 0);
    cat.mutable_totalincome()->set_type(pb_game::Silver);
    cat.mutable_totalincome()->set_num(static_cast<int32_t>(next(100000)));
    cat.set_state(static_cast<pb_game::ECatState>(next(5)));
    for (int o = 0; o < 8; ++o) cat.add_ornamentids(static_cast<int32_t>(next(40)));
  }
  a.set_offlinetime(1700000000123);
  a.set_lotterysilvertime(1700000000456);
  for (int w = 0; w < 20; ++w) {
    pb_game::Work* work = a.add_workarr();
    work->set_id(w + 1);
    work->set_soleid("work-" + std::to_string(w));
    work->add_catidarr(w);
    work->add_catidarr(w + 10);
    work->set_workingtime(1700000000000 + w);
  }
  for (int q = 0; q < 20; ++q) (*a.mutable_answerdata()->mutable_todayanswers())[q] = static_cast<int32_t>(next(4));
  pb_game::Discovery* d = a.mutable_discoverydata();
  for (int z = 0; z < 5; ++z) d->add_unlockzoneids(z);
  for (int p = 0; p < 50; ++p) {
    pb_game::DiscoveryRoadPoint& point = (*d->mutable_roadmap())[p];
    point.set_id(p);
    point.set_x(static_cast<float>(next(1000)));
    point.set_y(static_cast<float>(next(1000)));
    point.set_type(static_cast<pb_game::EDiscoveryRoadPointType>(next(5)));
    if (p % 2 == 0) point.mutable_rewardcurrency()->set_num(10);
  }
  pb_game::DogShop* shop = a.mutable_dogshopdata();
  for (int g = 0; g < 6; ++g) shop->add_shopgoodids(g);
  for (int g = 0; g < 40; ++g) (*shop->mutable_buycountmap())[g] = g;
  pb_game::RaiseFlowers* flowers = a.mutable_raiseflowersdata();
  for (int f = 0; f < 6; ++f) flowers->add_allfields()->set_posid(f);
  flowers->mutable_pot()->set_surpluswater(10.5f);
  for (int f = 0; f < 10; ++f) (*flowers->mutable_waterfields())[f].set_parkid(f);
  // These keys start at 100, so they add to the 0 to 19 put in the same map above instead of
  // overwriting them.
  for (int o = 0; o < 50; ++o) (*a.mutable_answerdata()->mutable_todayanswers())[100 + o] = o;
  // Keys 0 to 49 already exist in the road map, so this puts a reward item on each existing point
  // and adds no entries.
  for (int o = 0; o < 50; ++o) (*a.mutable_discoverydata()->mutable_roadmap())[o].mutable_rewarditem()->set_count(o + 1);
  for (int k = 0; k < 20; ++k) {
    pb_game::BuildingDecorate& deco = (*a.mutable_buildingdecoratemap())[k];
    deco.set_idpre(k);
    for (int i = 0; i < 12; ++i) deco.add_idxarr(static_cast<int32_t>(next(300)));
  }
  a.mutable_taskdata()->set_id(3);
  a.mutable_hotairballoondata()->set_todaycount(2);
  return a.SerializeAsString();
}

// Built on the first call and then shared by reference, so all four benchmarks in a run work on
// identical bytes. Protobuf doesn't promise an order for map entries, so serializing again for
// each benchmark could give different bytes.
const std::string& Save() {
  static const std::string bytes = MakeSave();
  return bytes;
}

// A Lua state with everything the timed loops need held in the registry. The references keep the
// values from being collected and let Call fetch them by integer, with no name lookup inside the
// measurement.
struct LuaEnv {
  lua_State* L = luaL_newstate();
  int encodeRef, decodeRef, typeRef, dataRef, tableRef;

  LuaEnv() {
    luaL_openlibs(L);
    // Has to come before the chunk below, which requires the module by name.
    tavimoor::pb::OpenInto(L);
    if (luaL_dostring(L, "return require 'pb'") != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    lua_getfield(L, -1, "encode");
    // luaL_ref pops the function it stores, so the value the fields are read from is on top again
    // for the next lookup and for the lua_pop.
    encodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "decode");
    decodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    lua_pushliteral(L, "pb_game.Account");
    typeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The length is passed because the encoded bytes can contain zeros, at which a plain C string
    // would end. Lua keeps its own copy.
    lua_pushlstring(L, Save().data(), Save().size());
    dataRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Decodes the save once to get the table that EncodeHost encodes. Call reads typeRef and
    // dataRef, so both must be set by now, and luaL_ref takes the result off the stack.
    Call(decodeRef, dataRef);
    tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~LuaEnv() { lua_close(L); }

  // fn(type, arg) with the result left on the stack.
  void Call(int fn, int arg) {
    // lua_pcall expects the function below its arguments, hence this push order. One result stays
    // on the stack for the caller to pop or store; left there, it would grow the stack on every
    // iteration.
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_rawgeti(L, LUA_REGISTRYINDEX, typeRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, arg);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  }
};

// The message is created inside the loop, so its allocation and destruction are timed along with
// the parse.
void DecodeBaseline(benchmark::State& state) {
  const std::string& bytes = Save();
  for (auto _ : state) {
    pb_game::Account a;
    benchmark::DoNotOptimize(a.ParseFromString(bytes));
  }
  // All four benchmarks count the size of the protobuf save per iteration, which makes their bytes
  // per second directly comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The state is set up before the loop and isn't timed. Popping the result only makes the table
// garbage, so collector work that runs during later calls is part of the measurement.
void DecodeHost(benchmark::State& state) {
  LuaEnv env;
  for (auto _ : state) {
    env.Call(env.decodeRef, env.dataRef);
    lua_pop(env.L, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Save().size()));
}

// The parse happens once outside the loop; each iteration then pays for a new output string as
// well as for the encoding.
void EncodeBaseline(benchmark::State& state) {
  pb_game::Account a;
  a.ParseFromString(Save());
  for (auto _ : state) {
    std::string out = a.SerializeAsString();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Save().size()));
}

void EncodeHost(benchmark::State& state) {
  LuaEnv env;
  for (auto _ : state) {
    env.Call(env.encodeRef, env.tableRef);
    lua_pop(env.L, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Save().size()));
}

}  // namespace

BENCHMARK(DecodeBaseline)->Name("decode/baseline");
BENCHMARK(DecodeHost)->Name("decode/host");
BENCHMARK(EncodeBaseline)->Name("encode/baseline");
BENCHMARK(EncodeHost)->Name("encode/host");

int main(int argc, char** argv) {
  // This first call to Save builds the message before any benchmark starts. The size goes to
  // stderr, which keeps it out of a report written to stdout.
  std::fprintf(stderr, "save: %zu bytes\n", Save().size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
