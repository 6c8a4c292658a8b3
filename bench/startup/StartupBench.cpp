// Start-up: `tavimoor run` of a content whose LuaMain.InitAndRun quits at once, from process start
// to process end (an upper bound of start to InitAndRun), against `lua5.3 -e ''`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

const fs::path& content() {
    static const fs::path dir = [] {
        const fs::path root = fs::temp_directory_path() / "tavimoor_bench_startup";
        fs::remove_all(root);
        fs::create_directories(root / "src" / "Assets" / "LuaScript");
        std::ofstream(root / "src" / "Assets" / "LuaScript" / "LuaMain.lua.txt")
            << "LuaMain = { InitAndRun = function() Host.Application.Quit() end }";
        spawnAndWait({TAVIMOOR_EXE, "pack", (root / "src").string(), (root / "content").string(), "--clean"});
        return root / "content";
    }();
    return dir;
}

void BM_Lua(benchmark::State& state) {
    for (auto _ : state)
        if (spawnAndWait({"lua5.3", "-e", ""}) != 0) state.SkipWithError("lua5.3 failed");
}

void BM_Tavimoor(benchmark::State& state) {
    const std::string dir = content().string();
    const std::string data = (content().parent_path() / "data").string();
    for (auto _ : state)
        if (spawnAndWait({TAVIMOOR_EXE, "run", "--content", dir, "--data", data, "--dt", "0.02", "--frames", "10"}) != 0)
            state.SkipWithError("tavimoor run failed");
}

}  // namespace

BENCHMARK(BM_Lua)->Name("startup/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tavimoor)->Name("startup/host")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
