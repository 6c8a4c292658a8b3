#pragma once
// The frame profiler behind `run --profile FILE.json`: a trace in the Chrome trace-event format
// (one "X" event per timed scope; Perfetto and the browsers' trace viewers load it).
//
// Frames are traced whole or not at all, at most one per period (1 ms): frames at least that long
// are all traced, shorter ones (headless --dt runs) about one per period. The loop looks at the
// clock only every `stride` frames, a stride that doubles while frames are much shorter than the
// period, so an untraced frame costs a counter and one relaxed load per scope; instrumented code
// can stay instrumented.
//
// Modules time their own phases with a ProfileScope on the main thread:
//     platform::ProfileScope scope("Network dispatch");
// Names are kept by pointer: string literals, or Intern for names made at run time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform {

class Profiler {
public:
    // Opens `file`; throws std::runtime_error when it cannot be written. At most one profile per
    // process at a time.
    static void Start(const std::filesystem::path& file, std::chrono::microseconds period = std::chrono::milliseconds(1));
    // Writes what is left and closes the file; nothing when not started.
    static void Stop();
    static bool active() { return active_.load(std::memory_order_relaxed); }

    // The frame loop's calls around one frame.
    static void BeginFrame(long long frame) {
        if (active_.load(std::memory_order_relaxed) && --countdown_ <= 0) beginFrame(frame);
    }
    static void EndFrame() {
        if (tracing_.load(std::memory_order_relaxed)) endFrame();
    }
    // True inside a traced frame.
    static bool tracing() { return tracing_.load(std::memory_order_relaxed); }

    // Main thread only, inside a traced frame (ProfileScope checks both).
    static void Begin(const char* name);
    static void End();
    // A finished event with its own times (Now's clock), e.g. a sampled script function.
    static void Complete(const char* name, const char* category, int64_t beginNs, int64_t endNs);
    // Nanoseconds since Start.
    static int64_t Now();
    // A stable copy of a name for the events.
    static const char* Intern(std::string_view name);
    // Told whenever a scope ends in a traced frame (the script sampler closes its open functions).
    static void SetScopeEndListener(void (*listener)());

    // Between frames: writes the events out once many have gathered.
    static void Flush() {
        if (active_.load(std::memory_order_relaxed)) flush();
    }

private:
    static void beginFrame(long long frame);
    static void endFrame();
    static void flush();

    static inline std::atomic<bool> active_{false};
    static inline int64_t countdown_ = 0;  // frames until the clock is read again (main thread)
    static inline std::atomic<bool> tracing_{false};
};

class ProfileScope {
public:
    explicit ProfileScope(const char* name) : on_(Profiler::tracing()) {
        if (on_) Profiler::Begin(name);
    }
    ~ProfileScope() {
        if (on_) Profiler::End();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool on_;
};

}  // namespace platform
