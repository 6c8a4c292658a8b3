/*
 * Records timed scopes of one thread and writes them as trace-event JSON. Start opens the file and
 * makes the calling thread the recorded one; beginFrame then picks which frames to trace, spaced
 * by the period. Begin and End keep a stack of open scopes, and a closed scope becomes an event
 * that waits in memory until flush or Stop writes it. The methods share one session, and outside
 * it they record nothing.
 */
#include "platform/core/Profiler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

// Holds the name pointers without copying the text, so they must stay valid until writeEvents has
// run; Intern supplies such pointers for names built at run time.
struct Event {
    const char* name;
    const char* category;
    int64_t begin, end;  // ns since start
    long long frame;     // -1: none
};

struct Open {
    const char* name;
    int64_t begin;
};

// Everything below is the main thread's, except the arming thread's stop signal.
struct Session {
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point start;
    std::vector<Event> events;
    std::vector<Open> open;
    // A set whose elements stay put when it grows, so the pointers Intern handed out remain valid
    // until Stop deletes the session.
    std::unordered_set<std::string> names;
    long long frame = -1;
    bool first = true;
    void (*scopeEnd)() = nullptr;

    std::chrono::nanoseconds period{};
    std::chrono::steady_clock::time_point lastTraced, lastCheck;
    int64_t stride = 1;
};

Session* session = nullptr;
std::thread::id mainThread;

constexpr size_t kFlushAt = 1 << 16;
constexpr int64_t kMaxStride = 256;

void writeEscaped(std::FILE* f, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\') std::fprintf(f, "\\%c", *c);
        else if (u < 0x20) std::fprintf(f, "\\u%04x", u);
        else std::fputc(*c, f);
    }
}

void writeEvents(Session& s) {
    for (const Event& e : s.events) {
        // The comma goes before an event, not after it, because JSON allows none after the last
        // element.
        std::fputs(s.first ? "\n" : ",\n", s.file);
        s.first = false;
        std::fputs("{\"name\":\"", s.file);
        writeEscaped(s.file, e.name);
        // Times are written in microseconds with the nanoseconds as three padded decimals: 1234005
        // ns becomes 1234.005.
        std::fprintf(s.file, "\",\"cat\":\"%s\",\"ph\":\"X\",\"pid\":1,\"tid\":1,\"ts\":%" PRId64 ".%03d,\"dur\":%" PRId64 ".%03d",
                     e.category, e.begin / 1000, static_cast<int>(e.begin % 1000), (e.end - e.begin) / 1000,
                     static_cast<int>((e.end - e.begin) % 1000));
        if (e.frame >= 0) std::fprintf(s.file, ",\"args\":{\"frame\":%lld}", e.frame);
        std::fputc('}', s.file);
    }
    s.events.clear();
}

}  // namespace

void Profiler::Start(const std::filesystem::path& file, std::chrono::microseconds period) {
    if (session != nullptr) throw std::logic_error("Profiler::Start: a profile is already being written");
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write the profile " + file.string());
    session = new Session;
    session->file = f;
    session->start = std::chrono::steady_clock::now();
    session->events.reserve(1024);
    mainThread = std::this_thread::get_id();
    std::fputs("{\"displayTimeUnit\":\"ms\",\"traceEvents\":[", f);
    std::fputs("\n{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"args\":{\"name\":\"tavimoor\"}},"
               "\n{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"main\"}}",
               f);
    session->first = false;
    session->period = period;
    session->lastCheck = session->start;
    // One full period in the past, so the first frame looked at is already due for tracing.
    session->lastTraced = session->start - period;
    session->stride = 1;
    countdown_ = 0;
    active_.store(true);
}

void Profiler::Stop() {
    if (session == nullptr) return;
    Session* s = session;
    active_.store(false);
    // Closes the scopes still open while the session exists, so that they become events before the
    // final write.
    if (tracing_.load()) endFrame();
    writeEvents(*s);
    std::fputs("\n]}\n", s->file);
    std::fclose(s->file);
    session = nullptr;
    delete s;
}

int64_t Profiler::Now() {
    if (session == nullptr) return 0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - session->start).count();
}

void Profiler::beginFrame(long long frame) {
    if (session == nullptr || std::this_thread::get_id() != mainThread) return;
    Session& s = *session;
    const auto now = std::chrono::steady_clock::now();
    // About eight looks at the clock per period, from the frame time just seen; the cap bounds
    // how many frames pass unseen when short frames turn long.
    const auto frameTime = std::max<int64_t>(1, std::chrono::nanoseconds(now - s.lastCheck).count() / s.stride);
    // With a period of 1 s and 5 ms frames, 125 ms / 5 ms gives a stride of 25 frames. A zero
    // period gives stride 1 and every frame looked at is traced.
    s.stride = std::clamp<int64_t>(s.period.count() / 8 / frameTime, 1, kMaxStride);
    s.lastCheck = now;
    countdown_ = s.stride;
    if (now - s.lastTraced < s.period) return;
    s.lastTraced = now;
    tracing_.store(true, std::memory_order_relaxed);
    s.frame = frame;
    Begin("Frame");
}

void Profiler::endFrame() {
    if (session == nullptr) return;
    while (!session->open.empty()) End();
    tracing_.store(false, std::memory_order_relaxed);
    // Cleared only after the loop, since End reads the number when it closes the outermost scope.
    session->frame = -1;
}

void Profiler::Begin(const char* name) {
    if (session == nullptr || std::this_thread::get_id() != mainThread) return;
    session->open.push_back({name, Now()});
}

void Profiler::End() {
    if (session == nullptr || session->open.empty() || std::this_thread::get_id() != mainThread) return;
    const Open o = session->open.back();
    session->open.pop_back();
    // The stack is empty after the pop only for the outermost scope; that one carries the frame
    // number, and nested ones become phases.
    const bool frame = session->open.empty();
    // Runs before the end time is read, so the listener's own time counts as part of the scope.
    if (session->scopeEnd) session->scopeEnd();
    session->events.push_back({o.name, frame ? "frame" : "phase", o.begin, Now(), frame ? session->frame : -1});
}

void Profiler::Complete(const char* name, const char* category, int64_t beginNs, int64_t endNs) {
    if (session == nullptr || std::this_thread::get_id() != mainThread) return;
    session->events.push_back({name, category, beginNs, endNs, -1});
}

const char* Profiler::Intern(std::string_view name) {
    if (session == nullptr) return "";
    return session->names.emplace(name).first->c_str();
}

// The listener belongs to the session: set it after Start, and again for each new profile.
void Profiler::SetScopeEndListener(void (*listener)()) {
    if (session != nullptr) session->scopeEnd = listener;
}

void Profiler::flush() {
    // Below 65536 waiting events this costs only a size check; the file is written in large
    // batches.
    if (session != nullptr && session->events.size() >= kFlushAt) writeEvents(*session);
}

}  // namespace platform
