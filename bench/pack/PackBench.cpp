// The content build step on a large text asset against the disk work it cannot avoid, and on many
// bundles against fewer, in the same run:
//   large_text    packing a 64 MB table text into a bundle (checked, scrambled, compressed, written
//                 to data/ and the three platform folders) / copying the text to four files (the
//                 disk alone, as `cp` does).
//   many_bundles  packing a project of 10,000 bundles (one folder and one asset each) / packing one
//                 of 1,000 bundles ten times: 1 when the work grows in proportion to the bundles,
//                 10 when it grows with their square.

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

// A project of n bundles, each the one asset of its own folder, as a game with a bundle per
// building or per cat might be.
struct BundleTree {
    tavimoor::bench::TempFolder folder{"tavimoor-bench-pack-bundles"};
    fs::path root = folder.path();
    explicit BundleTree(int n) {
        fs::create_directories(root / "src/Assets/LuaScript");
        std::ofstream(root / "src/Assets/LuaScript/LuaMain.lua.txt") << "return {}\n";
        std::ofstream(root / "src/build.json") << R"({"Version": 1})";
        std::string bundles = "{";
        for (int i = 0; i < n; ++i) {
            const std::string name = "b" + std::to_string(i);
            fs::create_directories(root / "src/Assets/Bundles" / name);
            std::ofstream(root / "src/Assets/Bundles" / name / "a.txt") << "asset " << i << "\n";
            bundles += (i ? ",\"" : "\"") + name + ".ab\": [\"Assets/Bundles/" + name + "/**\"]";
        }
        std::ofstream(root / "src/bundles.json") << bundles << "}";
    }
    void Pack() const { tavimoor::tools::Pack({root / "src", root / "out", true, {}}); }
};

void PackTenTimesFewerBundles(benchmark::State& state) {
    static const BundleTree tree(1000);
    for (auto _ : state)
        for (int i = 0; i < 10; ++i) tree.Pack();
}

void PackManyBundles(benchmark::State& state) {
    static const BundleTree tree(10000);
    for (auto _ : state) tree.Pack();
}

BENCHMARK(DiskCopies)->Name("large_text/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackLargeText)->Name("large_text/host")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackTenTimesFewerBundles)->Name("many_bundles/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackManyBundles)->Name("many_bundles/host")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
