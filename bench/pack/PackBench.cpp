// The content build step on a large text asset against the work a packer of the same output
// cannot avoid, and on many bundles against fewer, in the same run:
//   large_text    packing a 64 MB table text into a bundle (checked, scrambled, compressed, written
//                 to data/ and the three platform folders) / reading the same bytes the bundle
//                 entry holds (the text scrambled beforehand, untimed), compressing them as the
//                 entry is compressed (ISA-L's deflate at level 1, the same level buffer) and
//                 writing the result to four files: a packer of the same output without the
//                 checks, the scrambling, the checksums and the manifest. Both on one thread.
//   many_bundles  packing a project of 10,000 bundles (one folder and one asset each) / packing one
//                 of 1,000 bundles ten times: 1 when the work grows in proportion to the bundles,
//                 10 when it grows with their square.

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/TempFolder.h"
#include "content/ResEncoder.h"
#include "platform/io/LoadedLibraries.h"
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
        // The bytes the bundle entry holds: the text as stored, scrambled with the build's key.
        std::ofstream(root / "stored.txt", std::ios::binary) << tavimoor::ResEncoder({"K", 24}).EncodeTxt(text);
        std::ofstream(root / "src/Assets/LuaScript/LuaMain.lua.txt") << "return {}\n";
        std::ofstream(root / "src/bundles.json") << R"({"tables.ab": ["Assets/Tables/**"]})";
        std::ofstream(root / "src/build.json") << R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24})";
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(fs::file_size(file), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Raw deflate at level 1 into one buffer of the largest size it can need, left unfilled.
std::string_view deflate(std::string& in, std::vector<uint8_t>& levelBuffer, std::unique_ptr<uint8_t[]>& out) {
    isal_zstream s;
    platform::StartDeflate(s, levelBuffer, in.data(), in.size());
    const size_t capacity = in.size() + in.size() / 16 + 1024;
    out = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    s.next_out = out.get();
    s.avail_out = static_cast<uint32_t>(capacity);
    if (platform::isalLibrary().isal_deflate(&s) != COMP_OK || s.internal_state.state != ZSTATE_END) throw std::runtime_error("deflate failed");
    return {reinterpret_cast<const char*>(out.get()), s.total_out};
}

void CompressAndWrite(benchmark::State& state) {
    const fs::path& root = tree().root;
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    for (auto _ : state) {
        // As pack --clean does, the previous output goes first.
        fs::remove_all(root / "copies");
        fs::create_directories(root / "copies");
        std::string text = readFile(root / "stored.txt");
        std::unique_ptr<uint8_t[]> buffer;
        const std::string_view packed = deflate(text, levelBuffer, buffer);
        for (int i = 0; i < 4; ++i)
            std::ofstream(root / "copies" / std::to_string(i), std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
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

BENCHMARK(CompressAndWrite)->Name("large_text/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackLargeText)->Name("large_text/host")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackTenTimesFewerBundles)->Name("many_bundles/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackManyBundles)->Name("many_bundles/host")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
