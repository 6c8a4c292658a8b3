// Host-side costs measured against what they stand on:
//   frame/1000_idle_objects   one frame of a --dt run (empty LuaMain.Update, 1,000 live objects
//                             with no per-frame work, each carrying two components as game objects
//                             do: a behaviour of the game's own that overrides no callback, and an
//                             engine Grid) vs one lua_pcall of an empty Lua function: the least a
//                             frame of a Lua-scripted game runs (the script watchdog on);
//   frame/10_idle_objects     the same with 10 objects: the frame must not grow with idle objects;
//   profile/1000_idle_objects the frame with --profile vs the same frame without it;
//   profile_lua/busy_update   a frame whose Update runs ~0.1 ms of Lua, --profile-lua vs --profile
//                             alone; "_every_frame_traced" traces every frame (the worst case);
//   cut_table/32MB            Helper.GetLines, then Helper.GetCells of every line, over a 32 MB
//                             table vs a memchr scan for line feeds over the same bytes.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/Helper.h"
#include "bench/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/core/Profiler.h"
#include "platform/io/Device.h"
#include "platform/scene/Grid.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "script/LuaEnv.h"
#include "script/LuaManager.h"
#include "script/LuaSampler.h"
#include "script/bind/Watchdog.h"
#include "script/pb/pb.h"
#include "surface/Surface.h"

namespace {

namespace fs = std::filesystem;
using namespace tavimoor;

void BM_EmptyPcall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "function f() end");
    lua_getglobal(L, "f");
    const int f = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, f);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("pcall failed");
    }
    lua_close(L);
}

// A component of the game's own that holds data and does nothing per frame.
class IdleBehaviour : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "IdleBehaviour"; }
    int coins = 0;
};

// What a frame runs on top of the idle objects, and what profiles it.
struct FrameSetup {
    const char* update = "function() end";
    bool profile = false;
    bool profileLua = false;
    std::chrono::microseconds period{1000};  // the profiler's frame period
};

void runFrames(benchmark::State& state, int objects, const FrameSetup& setup) {
    platform::Log::SetConsoleEnabled(false);
    const bench::TempFolder folder{"tavimoor-bench-frame"};
    const fs::path& root = folder.path();
    fs::create_directories(root / "resources" / "Assets" / "LuaScript");
    std::ofstream(root / "resources" / "Assets" / "LuaScript" / "LuaMain.lua.txt")
        << "LuaMain = { InitAndRun = function() end, Update = " << setup.update << " }";
    platform::WorldOptions options;
    options.fixedDeltaTime = 1.0 / 60;
    options.contentPath = root;
    options.writablePath = root / "data";
    {
        platform::World world(options);
        platform::Device::SetPlatformKind(platform::PlatformKind::EditorMacOS);
        // The environment of a real run: the whole surface and the pb module.
        LuaEnv::SetInitializer([](lua_State* L) {
            surface::RegisterAll(L);
            pb::OpenInto(L);
        });
        if (setup.profile) {
            platform::Profiler::Start(root / "profile.json", setup.period);
            if (setup.profileLua) LuaSampler::Attach();
        }
        // As in a run, every script call is watched.
        bind::Watchdog::Start(ScriptSettings{}.callTimeout);
        auto host = platform::GameObject::Create("Lua");
        LuaManager* lua = host->AddComponent<LuaManager>();
        lua->InitAndRun();
        for (int i = 0; i < objects; ++i) {
            auto idle = platform::GameObject::Create("idle " + std::to_string(i));
            idle->AddComponent<IdleBehaviour>();
            idle->AddComponent<platform::Grid>();
        }
        for (int i = 0; i < 10; ++i) world.RunFrame();
        for (auto _ : state) {
            world.RunFrame();
            // As the executable does between frames.
            platform::Profiler::Flush();
            if (setup.profileLua) LuaSampler::Follow(lua->state());
        }
        LuaSampler::Detach();
        platform::Profiler::Stop();
        bind::Watchdog::End();
    }
    platform::Log::SetConsoleEnabled(true);
}

template <int Objects>
void BM_Frame(benchmark::State& state) {
    runFrames(state, Objects, {});
}

// --profile against the same frame without it.
void BM_ProfiledFrame(benchmark::State& state) {
    runFrames(state, 1000, {.profile = true});
}

// A frame whose script Update does about 0.1 ms of work: --profile-lua against --profile alone,
// with the default frame period and with every frame traced (the worst case).
constexpr const char* kBusyUpdate =
    "function() local s = 0 for i = 1, 20000 do s = s + i % 7 end return s end";
void BM_BusyFrame(benchmark::State& state) {
    runFrames(state, 10, {.update = kBusyUpdate, .profile = true});
}
void BM_BusyFrameLua(benchmark::State& state) {
    runFrames(state, 10, {.update = kBusyUpdate, .profile = true, .profileLua = true});
}
void BM_BusyFrameEveryFrame(benchmark::State& state) {
    runFrames(state, 10, {.update = kBusyUpdate, .profile = true, .period = std::chrono::microseconds(1)});
}
void BM_BusyFrameLuaEveryFrame(benchmark::State& state) {
    runFrames(state, 10, {.update = kBusyUpdate, .profile = true, .profileLua = true, .period = std::chrono::microseconds(1)});
}

std::string makeTable(size_t bytes) {
    std::mt19937 rng(7);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        for (int c = 0; c < 20; ++c) {
            if (c) text += '\t';
            const int len = 1 + static_cast<int>(rng() % 14);
            for (int k = 0; k < len; ++k) text += static_cast<char>('a' + rng() % 26);
        }
        text += "\r\n";
    }
    return text;
}

const std::string& table32() {
    static const std::string t = makeTable(32u << 20);
    return t;
}

void BM_MemchrScan(benchmark::State& state) {
    const std::string& t = table32();
    for (auto _ : state) {
        size_t lines = 0;
        const char* p = t.data();
        const char* end = p + t.size();
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void BM_CutTable(benchmark::State& state) {
    const std::string& t = table32();
    for (auto _ : state) {
        TextLines lines = Helper::GetLines(t);
        size_t n = 0;
        for (std::string_view line : lines.items) n += Helper::GetCells(line).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

}  // namespace

BENCHMARK(BM_EmptyPcall)->Name("frame/1000_idle_objects/baseline");
BENCHMARK(BM_Frame<1000>)->Name("frame/1000_idle_objects/host");
BENCHMARK(BM_EmptyPcall)->Name("frame/10_idle_objects/baseline");
BENCHMARK(BM_Frame<10>)->Name("frame/10_idle_objects/host");
BENCHMARK(BM_Frame<1000>)->Name("profile/1000_idle_objects/baseline");
BENCHMARK(BM_ProfiledFrame)->Name("profile/1000_idle_objects/host");
BENCHMARK(BM_BusyFrame)->Name("profile_lua/busy_update/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameLua)->Name("profile_lua/busy_update/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameEveryFrame)->Name("profile_lua/busy_update_every_frame_traced/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameLuaEveryFrame)->Name("profile_lua/busy_update_every_frame_traced/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemchrScan)->Name("cut_table/32MB/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutTable)->Name("cut_table/32MB/host")->Unit(benchmark::kMillisecond);
