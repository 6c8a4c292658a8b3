// Content delivery against plain baselines measured in the same run:
//   manifest_parse   parsing a 10,000-line manifest / splitting the same text into lines and cells;
//   bundle_open      opening a 64 MB bundle with its CRC checked / reading the file once (warm cache)
//                    with read() through a 1 MiB buffer on one thread. The host runs the CRC over
//                    a read-only mapping of the cached pages (no copy into a buffer), on up to four
//                    threads (half the processors the process may run on, none below four), so the
//                    like-with-like figure is a run pinned to one core:
//                    `taskset -c N bench/run build content`;
//   hot_update       200 changed bundles of 256 KB from a local nginx, CheckVersion to
//                    UpgradeVersionComplete / libcurl's multi interface in this process fetching
//                    the same 200 files into files, all started at once, 16 connections to the
//                    host on both sides and no process start-up on either;
//   unscramble_text  ResEncoder::DecodeTxt of a 1 MB scrambled script (ASCII with some Chinese
//                    texts) / copying the same bytes into a new string, the least a text load does.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../../tests/content/ContentTestSupport.h"
#include "base/Helper.h"
#include "content/BundleVersion.h"
#include "content/ManifestText.h"
#include "content/ResEncoder.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;

constexpr long kConnectionsPerHost = 16;

std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t v = rng();
        for (size_t k = 0; k < 4 && i + k < n; ++k) s[i + k] = static_cast<char>(v >> (8 * k));
    }
    return s;
}

const std::string& manifestText() {
    static const std::string text = [] {
        BundleVersionDic dic;
        for (int i = 0; i < 10000; ++i) {
            platform::Hash128 h = platform::ContentHash(std::to_string(i));
            dic.insert("bundle_" + std::to_string(i) + "_ui_panel.ab",
                       {h, static_cast<uint32_t>(i * 2654435761u), i % 2 == 0, 100000 + i});
        }
        return ManifestText(dic, "\n");
    }();
    return text;
}

void ManifestSplit(benchmark::State& state) {
    const std::string& text = manifestText();
    for (auto _ : state) {
        const TextPieces lines = Helper::Split(text, '\n');
        size_t total = 0;
        for (std::string_view line : lines) total += Helper::GetCells(line).size();
        benchmark::DoNotOptimize(total);
    }
}

void ManifestParse(benchmark::State& state) {
    const std::string& text = manifestText();
    for (auto _ : state) {
        BundleVersionDic dic = ParseManifestText(text);
        benchmark::DoNotOptimize(dic.size());
    }
}

struct BigBundle {
    TempDir dir;
    fs::path file;
    uint32_t crc = 0;
    BigBundle() {
        // Stored media: the archive is as large as its content.
        std::vector<tools::ZipEntry> entries;
        for (int i = 0; i < 64; ++i)
            entries.push_back({"Assets/Big/part" + std::to_string(i) + ".png", randomBytes(1 << 20, static_cast<uint32_t>(i))});
        const std::string plain = tools::BuildZip(entries);
        crc = platform::Crc32(plain);
        file = dir.path / "big.ab";
        WriteFile(file, plain.substr(0, 24) + plain);
    }
};

BigBundle& bigBundle() {
    static BigBundle bundle;
    return bundle;
}

void BundleRead(benchmark::State& state) {
    BigBundle& b = bigBundle();
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (auto _ : state) {
        const int fd = ::open(b.file.c_str(), O_RDONLY);
        size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.get(), 1 << 20)) > 0;) total += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}

void BundleOpen(benchmark::State& state) {
    BigBundle& b = bigBundle();
    platform::Log::SetConsoleEnabled(false);
    for (auto _ : state) {
        auto bundle = platform::Bundle::LoadFromFile(b.file, b.crc, 24);
        if (!bundle) state.SkipWithError("the bundle did not open");
        bundle->Unload(true);
    }
}

// Two packs of 200 bundles that differ in every bundle, v2 served by nginx.
struct HotUpdateSite {
    TempDir dir;
    std::unique_ptr<Nginx> nginx;
    std::vector<std::string> names;
    HotUpdateSite() {
        platform::Log::SetConsoleEnabled(false);
        for (int version = 1; version <= 2; ++version) {
            Source s;
            s.files["build.json"] = R"({"Version": 1, "BundlePrefixLength": 24, "AllowUnsignedHotUpdate": true})";
            s.files["Assets/LuaScript/LuaMain.lua.txt"] = "return {}\n";
            std::string bundles = "{";
            for (int i = 0; i < 200; ++i) {
                const std::string name = "b" + std::to_string(i) + ".ab";
                if (version == 1) names.push_back(name);
                bundles += (i ? ", \"" : "\"") + name + "\": [\"Assets/B" + std::to_string(i) + "/**\"]";
                s.files["Assets/B" + std::to_string(i) + "/data.png"] = randomBytes(256 * 1024, static_cast<uint32_t>(version * 1000 + i));
            }
            s.files["bundles.json"] = bundles + "}";
            s.Pack(dir.path / ("src" + std::to_string(version)), dir.path / ("v" + std::to_string(version)));
        }
        nginx = std::make_unique<Nginx>(dir.path / "v2" / "hotupdate");
    }
};

HotUpdateSite& site() {
    static HotUpdateSite s;
    return s;
}

// The baseline downloader: libcurl's multi interface in this process, every transfer added at once,
// at most kConnectionsPerHost connections to the host (the host's default cap), each body written
// to its own file. One multi handle serves every iteration, so connections are reused as the host's
// process-wide handle reuses them.
struct CurlFetch {
    CURLM* multi = curl_multi_init();
    CurlFetch() { curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost); }
    ~CurlFetch() { curl_multi_cleanup(multi); }

    static size_t write(char* data, size_t size, size_t count, void* file) {
        return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
    }

    // True when every transfer succeeded.
    bool run(const std::vector<std::string>& urls, const fs::path& folder) {
        fs::create_directories(folder);
        std::vector<std::pair<CURL*, FILE*>> transfers;
        for (const std::string& url : urls) {
            CURL* easy = curl_easy_init();
            FILE* file = std::fopen((folder / url.substr(url.rfind('/') + 1)).c_str(), "wb");
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlFetch::write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
            curl_multi_add_handle(multi, easy);
            transfers.emplace_back(easy, file);
        }
        bool ok = true;
        for (int running = 1; running > 0;) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE && m->data.result != CURLE_OK) ok = false;
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto [easy, file] : transfers) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            ok = std::fclose(file) == 0 && ok;
        }
        return ok;
    }
};

void HotUpdateCurl(benchmark::State& state) {
    HotUpdateSite& s = site();
    const fs::path out = s.dir.path / "curl";
    std::vector<std::string> urls;
    for (const std::string& name : s.names) urls.push_back(s.nginx->Url() + "/AssetBundles/1/Android/" + name);
    CurlFetch fetch;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!fetch.run(urls, out)) state.SkipWithError("a download failed");
    }
}

void HotUpdateHost(benchmark::State& state) {
    HotUpdateSite& s = site();
    const fs::path data = s.dir.path / "data";
    std::unique_ptr<Booted> boot;
    for (auto _ : state) {
        state.PauseTiming();
        boot.reset();
        fs::remove_all(data);
        boot = std::make_unique<Booted>(s.dir.path / "v1", data, platform::PlatformKind::Android, 1, s.nginx->Url());
        state.ResumeTiming();
        if (!BundleVersion::Instance()->CheckVersion()) state.SkipWithError("no upgrade started");
        while (BundleVersion::UpgradingVersion) boot->world->RunFrame();
        if (BundleVersion::IsUpgradeVersionError) state.SkipWithError("the upgrade failed");
    }
    boot.reset();
}

const std::string& scrambledScript() {
    static const std::string text = [] {
        std::string plain;
        for (int i = 0; plain.size() < (1 << 20); ++i)
            plain += "local cat" + std::to_string(i) + " = { name = \"猫咪公园 " + std::to_string(i) +
                     "\", speed = 1.5, toys = { \"ball\", \"yarn\" } }\r\n";
        return ResEncoder({"k", 0}).EncodeTxt(plain);
    }();
    return text;
}

void UnscrambleCopy(benchmark::State& state) {
    const std::string& stored = scrambledScript();
    for (auto _ : state) {
        std::string copy(stored);
        benchmark::DoNotOptimize(copy.data());
    }
}

void UnscrambleHost(benchmark::State& state) {
    const std::string& stored = scrambledScript();
    const ResEncoder encoder({"k", 0});
    for (auto _ : state) {
        std::string plain = encoder.DecodeTxt(stored);
        benchmark::DoNotOptimize(plain.data());
    }
}

BENCHMARK(ManifestSplit)->Name("manifest_parse/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(ManifestParse)->Name("manifest_parse/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(BundleRead)->Name("bundle_open/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleOpen)->Name("bundle_open/host")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HotUpdateCurl)->Name("hot_update/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(HotUpdateHost)->Name("hot_update/host")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(UnscrambleCopy)->Name("unscramble_text/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(UnscrambleHost)->Name("unscramble_text/host")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavimoor

BENCHMARK_MAIN();
