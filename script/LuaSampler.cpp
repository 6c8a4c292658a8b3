#include "script/LuaSampler.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "platform/core/Profiler.h"

namespace tavimoor {

namespace {

constexpr int kMaxDepth = 64;

struct Key {
    const void* source;
    int line;
    const void* name;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        return std::hash<const void*>()(k.source) ^ (std::hash<int>()(k.line) * 31) ^ (std::hash<const void*>()(k.name) * 131);
    }
};

struct OpenFunction {
    const char* name;
    int64_t begin;
};

// Main thread only, as the scripts are.
struct Sampler {
    std::unordered_map<Key, const char*, KeyHash> labels;
    std::vector<OpenFunction> open;  // outermost first
    std::vector<const char*> stack;
};

Sampler& sampler() {
    static Sampler s;
    return s;
}

// "name (file:line)"; ar.source and ar.name point into strings of the function's prototype and
// the calling code, stable for as long as the profile runs on this environment.
const char* label(lua_Debug& ar) {
    Sampler& s = sampler();
    const Key key{ar.source, ar.linedefined, ar.name};
    if (auto it = s.labels.find(key); it != s.labels.end()) return it->second;
    std::string text = ar.name ? ar.name : (*ar.what == 'm' ? "main chunk" : "function");
    if (*ar.what == 'C') text += " [C]";
    else text += " (" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ")";
    const char* interned = platform::Profiler::Intern(text);
    s.labels.emplace(key, interned);
    return interned;
}

void closeFrom(size_t depth, int64_t now) {
    Sampler& s = sampler();
    while (s.open.size() > depth) {
        platform::Profiler::Complete(s.open.back().name, "lua", s.open.back().begin, now);
        s.open.pop_back();
    }
}

void closeAll() { closeFrom(0, platform::Profiler::Now()); }

void hook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    if (!platform::Profiler::tracing()) return;
    Sampler& s = sampler();
    const int64_t now = platform::Profiler::Now();
    s.stack.clear();
    lua_Debug ar;
    for (int level = 0; level < kMaxDepth && lua_getstack(L, level, &ar) == 1; ++level) {
        if (lua_getinfo(L, "Sn", &ar) == 0) break;
        s.stack.push_back(label(ar));
    }
    // Outermost first, to compare with the open functions.
    size_t common = 0;
    const size_t depth = s.stack.size();
    while (common < s.open.size() && common < depth && s.open[common].name == s.stack[depth - 1 - common]) ++common;
    closeFrom(common, now);
    for (size_t i = common; i < depth; ++i) s.open.push_back({s.stack[depth - 1 - i], now});
}

std::atomic<lua_State*> current{nullptr};
timer_t timer{};
bool timerMade = false;
struct sigaction previousAction {};

// Signal context: lua_sethook is the one Lua call that may be made here.
void onTimer(int) {
    if (!platform::Profiler::tracing()) return;
    if (lua_State* L = current.load(std::memory_order_relaxed)) lua_sethook(L, hook, LUA_MASKCOUNT, 1);
}

}  // namespace

void LuaSampler::Follow(lua_State* L) {
    if (current.load(std::memory_order_relaxed) == L) return;
    // Another environment: the strings the labels were keyed by may go with the old one.
    sampler().labels.clear();
    current.store(L, std::memory_order_relaxed);
}

void LuaSampler::Attach() {
    Sampler& s = sampler();
    s.open.clear();
    s.labels.clear();
    // Scripts run inside the host's scopes: when one ends, the functions seen in it are done.
    platform::Profiler::SetScopeEndListener(closeAll);

    struct sigaction action {};
    action.sa_handler = onTimer;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, &previousAction);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    // The signal must interrupt the thread that runs the scripts.
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        throw std::runtime_error(std::string("--profile-lua: cannot make the sampling timer: ") + std::strerror(errno));
    timerMade = true;
    itimerspec every{};
    every.it_interval.tv_nsec = kIntervalUs * 1000;
    every.it_value = every.it_interval;
    timer_settime(timer, 0, &every, nullptr);
}

void LuaSampler::Detach() {
    if (!timerMade) return;
    timer_delete(timer);
    timerMade = false;
    sigaction(SIGPROF, &previousAction, nullptr);
    if (lua_State* L = current.exchange(nullptr)) lua_sethook(L, nullptr, 0, 0);
}

}  // namespace tavimoor
