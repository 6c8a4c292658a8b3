// The content build step on a large text asset against the disk work it cannot avoid, in the same
// run:
//   large_text   packing a 64 MB table text into a bundle (checked, scrambled, compressed, written
//                to data/ and the three platform folders) / copying the text to four files (the
//                disk alone, as `cp` does).

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/TempFolder.h"
#include "tools/Pack.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
    tavimoor::bench::TempFolder folder{"tavimoor-bench-pack"};
    fs::path root = folder.path();
    Tree() {
        fs::create_directories(root / "src/Assets/Tables");
        fs::create_directories(root / "src/Assets/LuaScript");
        // Rows of a table: words from a small vocabulary and numbers, as a large text table holds.
        std::mt19937 rng(3);
        std::vector<std::string> words;
        for (int i = 0; i < 4000; ++i) {
            std::string w(2 + rng() % 8, 'a');
            for (char& c : w) c = static_cast<char>('a' + rng() % 26);
            words.push_back(w);
        }
        std::string text;
        text.reserve(64 << 20);
        while (text.size() < (64u << 20)) {
            for (int k = 0; k < 6; ++k) text += words[rng() % words.size()] + '\t';
            text += std::to_string(rng() % 1000000) + '\n';
        }
        std::ofstream(root / "src/Assets/Tables/Big.txt", std::ios::binary) << text;
        std::ofstream(root / "src/Assets/LuaScript/LuaMain.lua.txt") << "return {}\n";
        std::ofstream(root / "src/bundles.json") << R"({"tables.ab": ["Assets/Tables/**"]})";
        std::ofstream(root / "src/build.json") << R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24})";
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

void DiskCopies(benchmark::State& state) {
    const fs::path& root = tree().root;
    for (auto _ : state) {
        // As pack --clean does, the previous output goes first.
        fs::remove_all(root / "copies");
        fs::create_directories(root / "copies");
        for (int i = 0; i < 4; ++i) fs::copy_file(root / "src/Assets/Tables/Big.txt", root / "copies" / std::to_string(i));
    }
}

void PackLargeText(benchmark::State& state) {
    const fs::path& root = tree().root;
    for (auto _ : state) tavimoor::tools::Pack({root / "src", root / "out", true, {}});
}

BENCHMARK(DiskCopies)->Name("large_text/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackLargeText)->Name("large_text/host")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
