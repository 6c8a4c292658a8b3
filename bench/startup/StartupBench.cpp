// Start-up: `tavimoor run` of a content whose LuaMain.InitAndRun quits at once, from process start
// to process end (an upper bound of start to InitAndRun), against `lua5.3 -e ''`, both spawned the
// same way (posix_spawn, stderr to /dev/null) and waited for.
//   startup_first  a first launch: every iteration gets a new, empty data folder, so the host
//                  creates its settings store and chooses the first-run settings each time;
//   startup_warm   a warm start: one data folder that an untimed launch has already filled.
// The baseline is the same process start of the interpreter the host embeds, so the ratio is the
// host's own start-up work (libraries, World, content, settings) over a bare Lua process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int spawnAndWait(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const fs::path& root() {
    static const tavimoor::bench::TempFolder folder{"tavimoor-bench-startup"};
    return folder.path();
}

const fs::path& content() {
    static const fs::path dir = [] {
        const fs::path& r = root();
        fs::create_directories(r / "src" / "Assets" / "LuaScript");
        std::ofstream(r / "src" / "Assets" / "LuaScript" / "LuaMain.lua.txt")
            << "LuaMain = { InitAndRun = function() Host.Application.Quit() end }";
        spawnAndWait({TAVIMOOR_EXE, "pack", (r / "src").string(), (r / "content").string(), "--clean"});
        return r / "content";
    }();
    return dir;
}

int runHost(const fs::path& data) {
    return spawnAndWait({TAVIMOOR_EXE, "run", "--content", content().string(), "--data", data.string(), "--dt",
                         "0.02", "--frames", "10"});
}

void BM_Lua(benchmark::State& state) {
    for (auto _ : state)
        if (spawnAndWait({"lua5.3", "-e", ""}) != 0) state.SkipWithError("lua5.3 failed");
}

void BM_First(benchmark::State& state) {
    (void)content();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = root() / ("first-" + std::to_string(n++));
        fs::remove_all(data);
        state.ResumeTiming();
        if (runHost(data) != 0) state.SkipWithError("tavimoor run failed");
        state.PauseTiming();
        fs::remove_all(data);
        state.ResumeTiming();
    }
}

void BM_Warm(benchmark::State& state) {
    const fs::path data = root() / "warm";
    if (runHost(data) != 0) state.SkipWithError("tavimoor run failed");
    for (auto _ : state)
        if (runHost(data) != 0) state.SkipWithError("tavimoor run failed");
}

}  // namespace

BENCHMARK(BM_Lua)->Name("startup_first/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_First)->Name("startup_first/host")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lua)->Name("startup_warm/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Warm)->Name("startup_warm/host")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
