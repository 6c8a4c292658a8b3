// The park sample as a player meets it, each figure against the same work done without the host,
// in the same run. Every iteration is one fresh process; the sample is packed once.
//   park_first_frame_vs_lua     `tavimoor run` of the sample with --frames 1, from process start to
//                               its end after the first frame (an upper bound of start to first
//                               frame), on a data folder an untimed run has filled (a returning
//                               player, who played the session), vs `lua5.3 -e ''`: the process
//                               start of the interpreter the
//                               host embeds, spawned and waited for the same way;
//   park_first_frame_vs_embed   the same vs a small C program embedding Lua 5.3 that defines an empty
//                               Update and calls it once (park_embed_loop 1): the least a game
//                               scripted in Lua does to reach its first frame;
//   park_frame_headless_vs_embed  one steady frame of the sample headless (--dt, nothing sleeps):
//                               the median length of its frames after the tenth, as the run's own
//                               trace (--profile) measures them, vs one frame of the C program's loop
//                               (look up Update, lua_pcall it), its mean over 1,000,000 frames; both
//                               are wall time of one frame inside the process. The park waits for
//                               its player here (no PARK_AUTOPLAY): cats walk and nap, the main
//                               window is open, nothing is clicked;
//   park_frame_headless_vs_lua  the same vs the stand-alone interpreter (`lua5.3 -e`) timing a loop of
//                               1,000,000 calls of an empty Update;
//   park_frame_window_vs_embed, park_frame_window_vs_lua  one frame of the sample in a window
//                               (--window, the picture drawn and presented every frame), timed
//                               whole: a run of 350 frames less a run of 50, over the 300 between,
//                               against the same two baselines; an X server of DISPLAY, or an Xvfb
//                               of its own when DISPLAY is unset, and SDL's software renderer;
//                               skipped with a message when no X server can be had;
//   park_peak_rss_vs_lua, park_peak_rss_vs_embed  the largest resident set size (counter
//                               peak_rss_kib) of the sample's whole headless session
//                               (PARK_AUTOPLAY=1, as `make run` plays it) vs that of
//                               `lua5.3 -e ''` and of the C program's one frame, each started by the
//                               small park_max_rss so that none counts the benchmark's own memory.
//   park_screenshot_frame_vs_draw  one headless frame of the sample (--dt, PARK_AUTOPLAY unset)
//                               that also saves its picture (--screenshot for every frame) vs the
//                               same frame drawn and not saved (--draw): the price of a
//                               screenshot over the drawing it shows, both timed whole (a run of
//                               250 frames less a run of 50, over the 200 between); the pictures
//                               are saved on a thread of their own;
//   park_screenshot_frame_one_core_vs_draw  the same two runs pinned to one processor (taskset),
//                               the saving thread included.
// Frame times are manual times (the measured frame, not the process around it).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr long kLoopFrames = 1000000;

struct Exit {
    int status = -1;
};

// Spawns `args` with standard error (and, unless `out` is given, standard output) to /dev/null.
Exit spawnAndWait(std::vector<std::string> args, const fs::path& out = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Exit e;
    if (rc != 0) return e;
    int status = 0;
    waitpid(pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return e;
}

const fs::path& root() {
    static const tavimoor::bench::TempFolder folder{"tavimoor-bench-park"};
    return folder.path();
}

const fs::path& content() {
    static const fs::path dir = [] {
        const fs::path out = root() / "content";
        spawnAndWait({TAVIMOOR_EXE, "pack", TAVIMOOR_SAMPLE, out.string(), "--clean"});
        return out;
    }();
    return dir;
}

std::vector<std::string> runSample(const fs::path& data, const std::string& dt, const std::string& frames) {
    return {TAVIMOOR_EXE, "run", "--content", content().string(), "--data", data.string(), "--dt", dt, "--frames", frames,
            "--screen", "540,960"};
}

// The park plays its session by itself, and ends, only when told to.
class Autoplay {
public:
    Autoplay() { setenv("PARK_AUTOPLAY", "1", 1); }
    ~Autoplay() { unsetenv("PARK_AUTOPLAY"); }
};

// The data folder of a returning player: one untimed session has filled it.
const fs::path& warmData() {
    static const fs::path dir = [] {
        const fs::path d = root() / "warm";
        Autoplay autoplay;
        spawnAndWait(runSample(d, "0.0166667", "100000"));
        return d;
    }();
    return dir;
}

double readNumber(const fs::path& file) {
    std::ifstream in(file);
    double v = -1;
    in >> v;
    return v;
}

// Seconds of one frame of the C loop, or of the stand-alone interpreter's loop.
double embedFrameSeconds() {
    const fs::path out = root() / "embed.out";
    if (spawnAndWait({EMBED_LOOP, std::to_string(kLoopFrames)}, out).status != 0) return -1;
    return readNumber(out) * 1e-9;
}

double luaFrameSeconds() {
    const fs::path out = root() / "lua.out";
    const std::string script = "local function Update() end local t = os.clock() for i = 1, " + std::to_string(kLoopFrames) +
                               " do Update() end io.write((os.clock() - t) / " + std::to_string(kLoopFrames) + ")";
    if (spawnAndWait({"lua5.3", "-e", script}, out).status != 0) return -1;
    return readNumber(out);
}

// The median length, in seconds, of the traced frames after the tenth; -1 when there are none.
double medianTracedFrame(const fs::path& trace) {
    std::ifstream in(trace);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return -1;
    const nlohmann::json& events = doc.is_array() ? doc : doc.value("traceEvents", nlohmann::json::array());
    std::vector<double> durations;
    for (const auto& e : events)
        if (e.value("name", "") == "Frame" && e.contains("args") && e["args"].value("frame", 0) > 10)
            durations.push_back(e.value("dur", 0.0) * 1e-6);
    if (durations.empty()) return -1;
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    return durations[durations.size() / 2];
}

// An X server for the window runs: the one of DISPLAY, or an Xvfb started for this process.
class XServer {
public:
    XServer() {
        if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
            available_ = true;
            return;
        }
        for (int n = 150 + getpid() % 50; n < 250 && pid_ == 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            const std::string display = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (fs::exists(socket)) {
                setenv("DISPLAY", display.c_str(), 1);
                available_ = true;
            } else {
                stop();
            }
        }
    }
    ~XServer() { stop(); }
    bool available() const { return available_; }

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }
    pid_t pid_ = 0;
    bool available_ = false;
};

XServer& xServer() {
    static XServer x;
    return x;
}

void BM_LuaStart(benchmark::State& state) {
    for (auto _ : state)
        if (spawnAndWait({"lua5.3", "-e", ""}).status != 0) state.SkipWithError("lua5.3 failed");
}

void BM_EmbedStart(benchmark::State& state) {
    for (auto _ : state)
        if (spawnAndWait({EMBED_LOOP, "1"}).status != 0) state.SkipWithError("park_embed_loop failed");
}

void BM_FirstFrame(benchmark::State& state) {
    const std::vector<std::string> args = runSample(warmData(), "0.0166667", "1");
    for (auto _ : state)
        if (spawnAndWait(args).status != 0) state.SkipWithError("tavimoor run failed");
}

void BM_EmbedFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double s = embedFrameSeconds();
        if (s <= 0) state.SkipWithError("park_embed_loop failed");
        state.SetIterationTime(std::max(s, 1e-12));
    }
}

void BM_LuaFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double s = luaFrameSeconds();
        if (s <= 0) state.SkipWithError("lua5.3 failed");
        state.SetIterationTime(std::max(s, 1e-12));
    }
}

void BM_HeadlessFrame(benchmark::State& state) {
    const fs::path trace = root() / "headless.json";
    std::vector<std::string> args = runSample(warmData(), "0.0166667", "5000");
    args.insert(args.end(), {"--profile", trace.string()});
    for (auto _ : state) {
        fs::remove(trace);
        if (spawnAndWait(args).status != 0) state.SkipWithError("tavimoor run failed");
        const double s = medianTracedFrame(trace);
        if (s <= 0) {
            state.SkipWithError("the trace holds no frame after the tenth");
            break;
        }
        state.SetIterationTime(s);
    }
}

// The number of the last frame a trace holds (every frame of a window run is traced: each takes
// longer than the trace's millisecond).
long lastTracedFrame(const fs::path& trace) {
    std::ifstream in(trace);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return -1;
    const nlohmann::json& events = doc.is_array() ? doc : doc.value("traceEvents", nlohmann::json::array());
    long last = -1;
    for (const auto& e : events)
        if (e.value("name", "") == "Frame" && e.contains("args")) last = std::max<long>(last, e["args"].value("frame", 0L));
    return last;
}

// In a window the picture is drawn and presented after the frame the trace measures, so a frame
// is timed whole: a run of 350 frames less a run of 50, over the frames between (the numbers the
// traces show, in case the game ended before).
void BM_WindowFrame(benchmark::State& state) {
    if (!xServer().available()) {
        state.SkipWithError("no X server: DISPLAY is unset and Xvfb could not start");
        return;
    }
    setenv("SDL_RENDER_DRIVER", "software", 1);
    auto timedRun = [&](const char* frames, long* last) {
        const fs::path trace = root() / "window.json";
        fs::remove(trace);
        std::vector<std::string> args = runSample(warmData(), "0.0166667", frames);
        args.insert(args.end(), {"--window", "--profile", trace.string()});
        const auto start = std::chrono::steady_clock::now();
        const bool ok = spawnAndWait(args).status == 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        *last = ok ? lastTracedFrame(trace) : -1;
        return seconds;
    };
    for (auto _ : state) {
        long shortFrames = 0, longFrames = 0;
        const double shortRun = timedRun("50", &shortFrames);
        const double longRun = timedRun("350", &longFrames);
        if (shortFrames <= 0 || longFrames <= shortFrames + 100) {
            state.SkipWithError("the window runs failed or ended too early");
            break;
        }
        state.SetIterationTime(std::max(longRun - shortRun, 1e-9) / static_cast<double>(longFrames - shortFrames));
    }
}

// One processor this process may run on, for runs pinned to one.
std::string oneProcessor() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "0";
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &allowed)) return std::to_string(cpu);
    return "0";
}

// A headless frame timed whole: a run of 250 frames less a run of 50, over the 200 between.
// shots: every frame saves its picture; else each is drawn only.
void headlessDrawnFrame(benchmark::State& state, bool shots, bool oneCore) {
    auto timedRun = [&](int frames) {
        std::vector<std::string> args = runSample(warmData(), "0.0166667", std::to_string(frames));
        if (oneCore) args.insert(args.begin(), {"taskset", "-c", oneProcessor()});
        if (!shots) args.push_back("--draw");
        for (int frame = 1; shots && frame <= frames; ++frame)
            args.insert(args.end(), {"--screenshot", std::to_string(frame) + ":" + (root() / ("shot" + std::to_string(frame) + ".png")).string()});
        const auto start = std::chrono::steady_clock::now();
        const bool ok = spawnAndWait(args).status == 0;
        return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
    };
    for (auto _ : state) {
        const double shortRun = timedRun(50), longRun = timedRun(250);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(std::max(longRun - shortRun, 1e-9) / 200);
    }
}

void BM_DrawFrame(benchmark::State& state) { headlessDrawnFrame(state, false, false); }
void BM_ScreenshotFrame(benchmark::State& state) { headlessDrawnFrame(state, true, false); }
void BM_DrawFrameOneCore(benchmark::State& state) { headlessDrawnFrame(state, false, true); }
void BM_ScreenshotFrameOneCore(benchmark::State& state) { headlessDrawnFrame(state, true, true); }

// The time of these is the spawn; the figure is the counter, measured by park_max_rss.
void peakRss(benchmark::State& state, std::vector<std::string> args) {
    args.insert(args.begin(), MAX_RSS);
    const fs::path out = root() / "rss.out";
    double peak = 0;
    for (auto _ : state) {
        if (spawnAndWait(args, out).status != 0) state.SkipWithError("the program failed");
        peak = std::max(peak, readNumber(out));
    }
    state.counters["peak_rss_kib"] = peak;
}

void BM_LuaRss(benchmark::State& state) { peakRss(state, {"lua5.3", "-e", ""}); }
void BM_EmbedRss(benchmark::State& state) { peakRss(state, {EMBED_LOOP, "1"}); }
void BM_SampleRss(benchmark::State& state) {
    const fs::path data = root() / "rss";
    fs::remove_all(data);
    Autoplay autoplay;
    peakRss(state, runSample(data, "0.0166667", "100000"));
}

}  // namespace

BENCHMARK(BM_LuaStart)->Name("park_first_frame_vs_lua/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFrame)->Name("park_first_frame_vs_lua/host")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmbedStart)->Name("park_first_frame_vs_embed/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFrame)->Name("park_first_frame_vs_embed/host")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_EmbedFrame)->Name("park_frame_headless_vs_embed/baseline")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeadlessFrame)->Name("park_frame_headless_vs_embed/host")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LuaFrame)->Name("park_frame_headless_vs_lua/baseline")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeadlessFrame)->Name("park_frame_headless_vs_lua/host")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_EmbedFrame)->Name("park_frame_window_vs_embed/baseline")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WindowFrame)->Name("park_frame_window_vs_embed/host")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LuaFrame)->Name("park_frame_window_vs_lua/baseline")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WindowFrame)->Name("park_frame_window_vs_lua/host")->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(3);

BENCHMARK(BM_DrawFrame)->Name("park_screenshot_frame_vs_draw/baseline")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ScreenshotFrame)->Name("park_screenshot_frame_vs_draw/host")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DrawFrameOneCore)->Name("park_screenshot_frame_one_core_vs_draw/baseline")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ScreenshotFrameOneCore)->Name("park_screenshot_frame_one_core_vs_draw/host")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);

BENCHMARK(BM_LuaRss)->Name("park_peak_rss_vs_lua/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SampleRss)->Name("park_peak_rss_vs_lua/host")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EmbedRss)->Name("park_peak_rss_vs_embed/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SampleRss)->Name("park_peak_rss_vs_embed/host")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
