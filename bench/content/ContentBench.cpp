// Content delivery against plain baselines measured in the same run:
//   manifest_parse   parsing a 10,000-line manifest / splitting the same text into lines and cells
//                    and filling the same dictionary from them with the standard library's number
//                    readers (the reader a user would write on top of the split);
//   bundle_open      opening a 64 MB bundle with its CRC checked / mapping the file (warm cache)
//                    and running ISA-L's CRC over the same bytes on one thread, as a hand-written
//                    loader checks it. The host runs the same CRC over a read-only mapping, on up to
//                    four threads (half the processors the process may run on, none below four), so
//                    the like-with-like figure is the one-core run bench/run makes beside it;
//   hot_update       200 changed bundles of 256 KB from a local nginx, CheckVersion to
//                    UpgradeVersionComplete / libcurl's multi interface in this process fetching
//                    the same 200 files, all started at once, 16 connections to the host on both
//                    sides and no process start-up on either, and doing with each what the host
//                    does before it commits: its size, CRC (ISA-L) and SHA-256 checked against
//                    the manifest's on one of as many worker threads as the host's (eight), the
//                    file written with its write-back started, every file flushed (fdatasync) by
//                    the workers, the folder synced. The host's commit (manifest and record written
//                    durably, the files moved into place) stays its own. nginx runs on processors
//                    the measured threads do not: those the program may not run on when it is
//                    pinned, else the two highest it may, which both sides then leave to it;
//   unscramble_text  ResEncoder::DecodeTxt of a 1 MB scrambled script (ASCII with some Chinese
//                    texts) / copying the same bytes into a new string, the least a text load does.
#include <curl/curl.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "../../tests/content/ContentTestSupport.h"
#include "base/Helper.h"
#include "content/BundleVersion.h"
#include "content/ManifestText.h"
#include "content/ResEncoder.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"
#include "platform/io/LoadedLibraries.h"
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

// What a hand-written reader of the same text does: split it into lines and cells, read each
// cell with the standard library (std::from_chars, the hash's own parser) and fill the same
// dictionary, sized for the lines up front.
bool sameLetters(std::string_view cell, std::string_view word) {
    return cell.size() == word.size() &&
           std::equal(cell.begin(), cell.end(), word.begin(), [](char a, char b) { return (a | 0x20) == b; });
}

void ManifestSplit(benchmark::State& state) {
    const std::string& text = manifestText();
    std::string_view body(text);
    body.remove_prefix(3);  // the byte-order mark
    for (auto _ : state) {
        const TextPieces lines = Helper::Split(body, '\n');
        BundleVersionDic dic;
        dic.reserve(lines.size());
        for (size_t i = 1; i < lines.size(); ++i) {
            const auto cells = Helper::GetCells(lines[i]);
            if (cells.size() < 5) continue;
            BundleVersionEntry e;
            const auto hash = platform::Hash128::Parse(cells[1]);
            if (!hash) state.SkipWithError("bad hash");
            e.Hash = *hash;
            std::from_chars(cells[2].data(), cells[2].data() + cells[2].size(), e.CRC);
            e.bLoadFromPackaged = sameLetters(cells[3], "true");
            std::from_chars(cells[4].data(), cells[4].data() + cells[4].size(), e.Size);
            dic.insert(cells[0], e);
        }
        benchmark::DoNotOptimize(dic.size());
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

// The check a hand-written loader makes, on one thread: map the file read-only, run ISA-L's CRC
// over the bundle bytes after the prefix, compare it with the expected one.
void BundleRead(benchmark::State& state) {
    BigBundle& b = bigBundle();
    const platform::IsalLibrary& isal = platform::isalLibrary();
    for (auto _ : state) {
        const int fd = ::open(b.file.c_str(), O_RDONLY);
        struct stat st {};
        ::fstat(fd, &st);
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        const uint32_t crc = isal.crc32_gzip_refl(0, static_cast<const unsigned char*>(map) + 24, size - 24);
        ::munmap(map, size);
        if (crc != b.crc) state.SkipWithError("CRC mismatch");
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
    state.counters["threaded"] = 1;
}

// The processors of the measured threads and of the web server, kept apart.
struct Processors {
    cpu_set_t mine{}, measured{}, server{};
    Processors() {
        sched_getaffinity(0, sizeof mine, &mine);
        measured = mine;
        CPU_ZERO(&server);
        for (int cpu = 0; cpu < get_nprocs_conf() && cpu < CPU_SETSIZE; ++cpu)
            if (!CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &server);
        // Not pinned: the server gets the two highest processors of ours, when we have more than four.
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && CPU_COUNT(&server) == 0 && CPU_COUNT(&mine) > 4; --cpu) {
            if (!CPU_ISSET(cpu, &mine)) continue;
            CPU_SET(cpu, &server);
            CPU_CLR(cpu, &measured);
            for (int second = cpu - 1; second >= 0; --second)
                if (CPU_ISSET(second, &mine)) {
                    CPU_SET(second, &server);
                    CPU_CLR(second, &measured);
                    break;
                }
        }
        if (CPU_COUNT(&server) == 0) server = mine;
    }
};

// Runs the calling thread (and the threads it starts) on `set` while it lives.
class RunOn {
public:
    RunOn(const cpu_set_t& set, const cpu_set_t& after) : after_(after) { sched_setaffinity(0, sizeof set, &set); }
    ~RunOn() { sched_setaffinity(0, sizeof after_, &after_); }

private:
    cpu_set_t after_;
};

// Two packs of 200 bundles that differ in every bundle, v2 served by nginx.
struct HotUpdateSite {
    TempDir dir;
    Processors processors;
    std::unique_ptr<Nginx> nginx;
    std::vector<std::string> names;
    std::vector<BundleVersion::sVersion> expected;  // per name, as v2's manifest gives it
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
        {
            const RunOn serverSide(processors.server, processors.mine);
            nginx = std::make_unique<Nginx>(dir.path / "v2" / "hotupdate");
        }
        // The served files' manifest values, as the remote manifest lists them.
        for (const std::string& name : names) {
            const std::string bytes = ReadFile(dir.path / "v2/hotupdate/AssetBundles/1/Android" / name);
            const std::string_view plain = std::string_view(bytes).substr(24);
            expected.push_back({platform::ContentHash(plain), platform::Crc32(plain), false, static_cast<int64_t>(bytes.size())});
        }
    }
};

HotUpdateSite& site() {
    static HotUpdateSite s;
    return s;
}

// Eight threads that take jobs from a queue, as the host's staging pool does.
class Workers {
public:
    explicit Workers(size_t n) {
        for (size_t i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            ++pending_;
        }
        wake_.notify_one();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            if (--pending_ == 0) done_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    size_t pending_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Writes a file and starts its write-back; false on failure.
bool writeStarted(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return ::close(fd) == 0 && ok;
}

bool flushPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

// The baseline downloader: libcurl's multi interface in this process, every transfer added at once,
// at most kConnectionsPerHost connections to the host (the host's default cap), each body kept in
// memory and, once whole, checked and written by a worker. One multi handle serves every iteration,
// so connections are reused as the host's process-wide handle reuses them.
struct CurlFetch {
    CURLM* multi = curl_multi_init();
    CurlFetch() { curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost); }
    ~CurlFetch() { curl_multi_cleanup(multi); }

    static size_t write(char* data, size_t size, size_t count, void* body) {
        static_cast<std::string*>(body)->append(data, size * count);
        return size * count;
    }

    // True when every transfer succeeded and every file passed its checks and reached the disk.
    bool run(const std::vector<std::string>& urls, const std::vector<BundleVersion::sVersion>& expected, const fs::path& folder) {
        fs::create_directories(folder);
        std::vector<std::unique_ptr<std::string>> bodies;
        std::vector<CURL*> transfers;
        for (const std::string& url : urls) {
            CURL* easy = curl_easy_init();
            bodies.push_back(std::make_unique<std::string>());
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlFetch::write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, bodies.back().get());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(transfers.size()));
            curl_multi_add_handle(multi, easy);
            transfers.push_back(easy);
        }
        std::atomic<bool> ok = true;
        Workers workers(8);
        for (int running = 1; running > 0;) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                if (m->data.result != CURLE_OK) ok = false;
                char* index = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &index);
                const size_t i = reinterpret_cast<size_t>(index);
                const std::string& url = urls[i];
                workers.Submit([&, i, file = folder / url.substr(url.rfind('/') + 1)] {
                    const std::string_view bytes = *bodies[i];
                    const BundleVersion::sVersion& e = expected[i];
                    const bool good = static_cast<int64_t>(bytes.size()) == e.Size && platform::Crc32(bytes.substr(24)) == e.CRC &&
                                      platform::ContentHash(bytes.substr(24)) == e.Hash && writeStarted(file, bytes);
                    if (!good) ok = false;
                });
            }
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        workers.Wait();
        for (size_t i = 0; i < urls.size(); ++i) {
            const std::string& url = urls[i];
            workers.Submit([&, file = folder / url.substr(url.rfind('/') + 1)] {
                if (!flushPath(file, O_RDONLY)) ok = false;
            });
        }
        workers.Wait();
        if (!flushPath(folder, O_RDONLY | O_DIRECTORY)) ok = false;
        for (CURL* easy : transfers) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        return ok;
    }
};

void HotUpdateCurl(benchmark::State& state) {
    HotUpdateSite& s = site();
    const RunOn measured(s.processors.measured, s.processors.mine);
    const fs::path out = s.dir.path / "curl";
    std::vector<std::string> urls;
    for (const std::string& name : s.names) urls.push_back(s.nginx->Url() + "/AssetBundles/1/Android/" + name);
    CurlFetch fetch;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!fetch.run(urls, s.expected, out)) state.SkipWithError("a download failed or was refused");
    }
}

void HotUpdateHost(benchmark::State& state) {
    HotUpdateSite& s = site();
    const RunOn measured(s.processors.measured, s.processors.mine);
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
    state.counters["threaded"] = 1;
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
