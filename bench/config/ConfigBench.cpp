// ConfigReader.ReadConfig of a 32 MB table stored scrambled in the packaged resources, as a device
// reads it: by one reader reading again (the bytes from the resource cache) against a memchr scan
// for the line ends of the same bytes; and as a true first read (cache emptied, new reader) against
// reading the same file and the same memchr scan. The baselines run on one thread. The reader cuts
// a table this large in parts on up to four threads (half the processors it may run on, none
// besides its own below four), so the one-thread figure, the one that compares like with like, is
// a run pinned to one core, which bench/run makes itself. GetCell against a plain array of
// strings; GetTextLanguage against a hash-map lookup and the copy of the text it finds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/TempFolder.h"

#include "config/ConfigManager.h"
#include "config/ConfigReader.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/io/Resources.h"
#include "platform/world/World.h"

namespace {

namespace fs = std::filesystem;
using tavimoor::ConfigReader;

constexpr const char* kPath = "Assets/RawResources/Config/Bench.txt";
constexpr const char* kSmallPath = "Assets/RawResources/Config/Small.txt";
constexpr int kSmallRows = 20000;
constexpr int kRows = 200000;
constexpr int kCells = 20;

// 200,000 rows of 20 cells, about 32 MB: ids, counts, compound cells and some Chinese names, CR LF
// line ends as tables saved on Windows have them.
std::string MakeTable(int rows) {
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t mod) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % mod;
    };
    const char* names[] = {"橘猫", "小白", "Tabby", "Mochi", "三花猫咪", "Shadow"};
    std::string out;
    out.reserve(static_cast<size_t>(rows) * 170);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCells; ++c) {
            if (c > 0) out += '\t';
            switch (c % 5) {
                case 0: out += std::to_string(100000 + r); break;
                case 1: out += names[next(6)]; break;
                case 2: out += "[" + std::to_string(next(1000)) + "," + std::to_string(next(100)) + "]"; break;
                case 3: out += std::to_string(next(1000000)); break;
                default: out += "item_" + std::to_string(next(100000)) + ";" + std::to_string(next(10)); break;
            }
        }
        out += "\r\n";
    }
    return out;
}

// One World for the whole program, with the table packaged the way a device stores it.
struct Setup {
    tavimoor::bench::TempFolder folder{"tavimoor-bench-config"};
    fs::path root = folder.path();
    tavimoor::ResourceManager resources{tavimoor::ResEncoder::Settings{"k", 0}};
    std::unique_ptr<platform::World> world;
    std::string plain;
    std::string stored;
    std::string smallPlain;

    Setup() {
        platform::Log::SetConsoleEnabled(false);
        fs::create_directories(root / "content" / "resources" / fs::path(kPath).parent_path());
        platform::WorldOptions options;
        options.contentPath = root / "content";
        options.writablePath = root / "data";
        world = std::make_unique<platform::World>(options);
        platform::Device::SetPlatformKind(platform::PlatformKind::Android);
        plain = MakeTable(kRows);
        stored = resources.Encoder().EncodeTxt(plain);
        std::ofstream(root / "content" / "resources" / kPath, std::ios::binary) << stored;
        smallPlain = MakeTable(kSmallRows);
        std::ofstream(root / "content" / "resources" / kSmallPath, std::ios::binary)
            << resources.Encoder().EncodeTxt(smallPlain);
    }
    ~Setup() {
        world.reset();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void ReadConfigBaseline(benchmark::State& state) {
    const std::string& bytes = setup().stored;
    for (auto _ : state) {
        // The least a reader of rows has to do: find every line end.
        size_t lines = 0;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while (const void* hit = std::memchr(p, '\n' ^ 'k', static_cast<size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void ReadConfigHost(benchmark::State& state) {
    setup();
    ConfigReader reader;
    for (auto _ : state) {
        if (!reader.ReadConfig(kPath) || reader.LineCount() != kRows) state.SkipWithError("table not read");
        benchmark::DoNotOptimize(reader.LineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setup().stored.size()));
    state.counters["threaded"] = 1;
}

// A true first read: the resource cache is emptied before every read (untimed), so the file is read
// again, into fresh memory, by a new reader, as a game that reads each table once does. The
// baseline reads the same file (from the page cache, as the host does) into a new buffer and finds
// its line ends: the least a first read has to do.
void ReadConfigFirstBaseline(benchmark::State& state) {
    const fs::path file = setup().root / "content" / "resources" / kPath;
    for (auto _ : state) {
        std::string bytes(fs::file_size(file), '\0');
        const int fd = ::open(file.c_str(), O_RDONLY);
        size_t got = 0;
        for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
            got += static_cast<size_t>(n);
        ::close(fd);
        size_t lines = 0;
        const char* p = bytes.data();
        const char* end = p + got;
        while (const void* hit = std::memchr(p, '\n' ^ 'k', static_cast<size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setup().stored.size()));
}

void ReadConfigFirst(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        platform::Resources::UnloadAll();
        state.ResumeTiming();
        ConfigReader reader;
        if (!reader.ReadConfig(kPath) || reader.LineCount() != kRows) state.SkipWithError("table not read");
        benchmark::DoNotOptimize(reader.LineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setup().stored.size()));
    state.counters["threaded"] = 1;
}

// GetCell against reading the same cells of the same table out of a plain array of arrays of
// strings, at the same random places.
void GetCellBaseline(benchmark::State& state) {
    setup();
    std::vector<std::vector<std::string>> rows;
    {
        ConfigReader reader;
        reader.ReadConfig(kSmallPath);
        for (int32_t r = 0; r < reader.LineCount(); ++r) rows.push_back(*reader.GetLine(r));
    }
    uint32_t i = 0;
    for (auto _ : state) {
        i = i * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(std::string_view(rows[(i >> 4) % kSmallRows][(i >> 24) % kCells]));
    }
}

void GetCellHost(benchmark::State& state) {
    setup();
    ConfigReader reader;
    reader.ReadConfig(kSmallPath);
    uint32_t i = 0;
    for (auto _ : state) {
        i = i * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(reader.GetCell(static_cast<int32_t>((i >> 4) % kSmallRows), static_cast<int32_t>((i >> 24) % kCells)));
    }
}

// GetTextLanguage of present ids without arguments, out of a text table of 5,000 ids, against
// what a hand-written lookup does with the same texts: a find in a std::unordered_map of the same
// ids (heterogeneous, so the id is not copied into a key first) and the copy of the text found,
// at the same ids in the same order.
constexpr int kTextIds = 5000;

std::string textId(int i) { return "quest_collect_coins_" + std::to_string(i); }
std::string textOf(int i) { return "Collect " + std::to_string(i) + " coins from the cat café before the day ends"; }

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

void GetTextLanguageBaseline(benchmark::State& state) {
    std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> texts;
    std::vector<std::string> ids;
    for (int i = 0; i < kTextIds; ++i) {
        texts.emplace(textId(i), textOf(i));
        ids.push_back(textId(i));
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto it = texts.find(std::string_view(ids[i++ % kTextIds]));
        benchmark::DoNotOptimize(it == texts.end() ? std::string() : std::string(it->second));
    }
}

void GetTextLanguageHost(benchmark::State& state) {
    setup();
    std::vector<std::string> ids;
    for (int i = 0; i < kTextIds; ++i) {
        tavimoor::ConfigManager::textLanguageCfgDic[textId(i)].set_text(textOf(i));
        ids.push_back(textId(i));
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tavimoor::ConfigManager::GetTextLanguage(ids[i++ % kTextIds]));
}

}  // namespace

BENCHMARK(ReadConfigBaseline)->Name("read_config/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadConfigHost)->Name("read_config/host")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadConfigFirstBaseline)->Name("read_config_first/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadConfigFirst)->Name("read_config_first/host")->Unit(benchmark::kMillisecond);
BENCHMARK(GetCellBaseline)->Name("get_cell/baseline");
BENCHMARK(GetCellHost)->Name("get_cell/host");
BENCHMARK(GetTextLanguageBaseline)->Name("get_text_language/baseline");
BENCHMARK(GetTextLanguageHost)->Name("get_text_language/host");
