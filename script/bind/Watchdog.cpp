#include "script/bind/Watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <lua.hpp>

namespace tavimoor::bind {

namespace {

// Nested resumes deeper than this are not followed (Lua's own C-stack limit is 200).
constexpr int kMaxThreads = 200;
constexpr char kTracebackMark[] = "\nstack traceback:";

// Written by the main thread, read by the watcher and by the signal handlers.
struct Shared {
    // What every call writes, on one cache line of its own.
    alignas(64) std::atomic<uint64_t> activeCall{0};  // the running outermost call, 0 between calls
    std::atomic<lua_State*> callState{nullptr};
    std::atomic<const char*> callWhat{nullptr};
    std::atomic<int> threadCount{0};
    alignas(64) std::atomic<lua_State*> threads[kMaxThreads]{};  // coroutines the call is running, outermost first
    std::atomic<uint64_t> interruptedCall{0};  // the call the hook stops
    std::atomic<int> interruptReason{0};       // 0: it ran too long; else the stop's signal
    std::atomic<bool> hooked{false};           // the handler set hooks that the call's end clears
    std::atomic<int> stopSignal{0};
    std::atomic<int64_t> stopAt{0};
    std::atomic<bool> started{false};
    int wake[2] = {-1, -1};  // a byte wakes the watcher (a stop, or the end)
    pthread_t mainThread{};
    int interruptSignal = 0;
    int64_t limitNs = 0;
};

Shared& shared() {
    static Shared s;
    return s;
}

uint64_t lastCall = 0;  // main thread only
std::thread watcher;
std::atomic<bool> ending{false};
struct sigaction previousAction {};

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<lua_State*>::is_always_lock_free,
              "the signal handlers read these");

// Async-signal-safe, as the handlers need.
int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void wakeWatcher() {
    const char byte = 1;
    const int saved = errno;
    (void)!write(shared().wake[1], &byte, 1);
    errno = saved;
}

// Pushes the name of the call: its `what`, or where its outermost Lua function was defined.
void pushCallName(lua_State* L) {
    if (const char* what = shared().callWhat.load(std::memory_order_relaxed)) {
        lua_pushstring(L, what);
        return;
    }
    lua_Debug ar{}, outer{};
    bool found = false;
    for (int level = 0; lua_getstack(L, level, &ar) == 1; ++level) {
        outer = ar;
        found = true;
    }
    if (!found || lua_getinfo(L, "S", &outer) == 0) lua_pushliteral(L, "a script function");
    else if (*outer.what == 'm') lua_pushfstring(L, "the main chunk of %s", outer.short_src);
    else lua_pushfstring(L, "the function at %s:%d", outer.short_src, outer.linedefined);
}

const char* signalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "a signal";
}

// Raises the interruption at every instruction while the call it is meant for runs; any other
// call that meets it (a coroutine made while it was set, for one) drops it.
void interruptHook(lua_State* L, lua_Debug*) {
    Shared& s = shared();
    const uint64_t call = s.activeCall.load(std::memory_order_acquire);
    if (call == 0 || call != s.interruptedCall.load(std::memory_order_acquire)) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    luaL_where(L, 0);
    lua_pushliteral(L, "script call ");
    pushCallName(L);
    const int reason = s.interruptReason.load(std::memory_order_relaxed);
    if (reason == 0 && s.limitNs % 1'000'000'000 == 0)
        lua_pushfstring(L, " ran longer than %d s (ScriptCallTimeoutSeconds) and was stopped", int(s.limitNs / 1'000'000'000));
    else if (reason == 0)
        lua_pushfstring(L, " ran longer than %d ms (ScriptCallTimeoutSeconds) and was stopped", int(s.limitNs / 1'000'000));
    else
        lua_pushfstring(L, " was stopped: the run is ending (%s)", signalName(reason));
    lua_concat(L, 4);
    luaL_traceback(L, L, lua_tostring(L, -1), 0);
    lua_error(L);
}

void hook(lua_State* L) {
    if (L != nullptr) lua_sethook(L, interruptHook, LUA_MASKCOUNT, 1);
}

// On the main thread, sent by the watcher or by RequestStop.
void onInterrupt(int) {
    Shared& s = shared();
    const uint64_t call = s.activeCall.load(std::memory_order_acquire);
    if (call == 0 || call != s.interruptedCall.load(std::memory_order_acquire)) return;
    hook(s.callState.load(std::memory_order_relaxed));
    const int n = std::min(s.threadCount.load(std::memory_order_relaxed), kMaxThreads);
    for (int i = 0; i < n; ++i) hook(s.threads[i].load(std::memory_order_relaxed));
    s.hooked.store(true, std::memory_order_relaxed);
}

void interrupt(uint64_t call, int reason) {
    Shared& s = shared();
    s.interruptReason.store(reason, std::memory_order_relaxed);
    s.interruptedCall.store(call, std::memory_order_release);
    const int saved = errno;
    pthread_kill(s.mainThread, s.interruptSignal);
    errno = saved;
}

[[noreturn]] void endNow(int signal) {
    static constexpr char kLine[] = "Error: the run did not end within a second of its stop signal; it ends now\n";
    (void)!write(2, kLine, sizeof kLine - 1);
    _exit(128 + signal);
}

// Looks at the running call a few times a second (every 10 ms during a stop): a call still
// running when its time is up is interrupted, and again on every look until it returns.
void watch() {
    Shared& s = shared();
    uint64_t seen = 0;
    int64_t seenAt = nowNs();
    const int64_t lookNs = s.limitNs > 0 ? std::clamp<int64_t>(s.limitNs / 10, 10'000'000, 250'000'000) : 250'000'000;
    while (!ending) {
        const int stop = s.stopSignal.load(std::memory_order_acquire);
        pollfd p{s.wake[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((stop != 0 ? 10'000'000 : lookNs) / 1'000'000)) > 0) {
            char drain[64];
            while (read(s.wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (ending) break;
        const int64_t now = nowNs();
        const uint64_t call = s.activeCall.load(std::memory_order_acquire);
        if (call != seen) {
            seen = call;
            seenAt = now;
        }
        if (stop != 0 && now - s.stopAt.load() >= std::chrono::nanoseconds(Watchdog::kStopDeadline).count()) endNow(stop);
        if (call == 0) continue;
        int64_t limit = s.limitNs, since = seenAt;
        if (stop != 0) {
            const int64_t grace = std::chrono::nanoseconds(Watchdog::kStopGrace).count();
            limit = limit > 0 ? std::min(limit, grace) : grace;
            since = std::max(since, s.stopAt.load());
        }
        if (limit > 0 && now - since >= limit) interrupt(call, s.interruptedCall.load() == call ? s.interruptReason.load() : stop);
    }
}

// The coroutine at the top of the running chain, while `run` resumes it.
template <class Run>
void following(lua_State* co, Run run) {
    Shared& s = shared();
    const int level = s.threadCount.load(std::memory_order_relaxed);
    if (level < kMaxThreads) s.threads[level].store(co, std::memory_order_relaxed);
    s.threadCount.store(level + 1, std::memory_order_relaxed);
    // Made before the interruption, it did not inherit the hook.
    if (s.hooked.load(std::memory_order_relaxed)) hook(co);
    run();
    s.threadCount.store(level, std::memory_order_relaxed);
}

// coroutine.resume(co, ...), upvalue 1 the library's own.
int resumeFollowed(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    following(co, [L] { lua_call(L, lua_gettop(L) - 1, LUA_MULTRET); });
    return lua_gettop(L);
}

// What coroutine.wrap returns: upvalues the library's resume and the coroutine. Errors are raised
// with the caller's position, as the library's wrap raises them.
int callWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 2);
    following(co, [L] { lua_call(L, lua_gettop(L) - 1, LUA_MULTRET); });
    if (!lua_toboolean(L, 1)) {
        lua_settop(L, 2);
        if (lua_type(L, 2) == LUA_TSTRING) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    lua_remove(L, 1);
    return lua_gettop(L);
}

// coroutine.wrap(f), upvalue 1 the library's resume.
int wrapFollowed(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, callWrapped, 2);
    return 1;
}

}  // namespace

void Watchdog::Start(std::chrono::milliseconds limit) {
    Shared& s = shared();
    if (s.started.load()) throw std::logic_error("the script watchdog is already started");
    if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("the script watchdog: pipe: ") + std::strerror(errno));
    s.mainThread = pthread_self();
    s.interruptSignal = SIGRTMIN + 1;
    s.limitNs = std::chrono::nanoseconds(limit).count();
    s.stopSignal.store(0);
    s.interruptedCall.store(0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGPROF);  // the profile sampler sets hooks from its handler too
    sigaction(s.interruptSignal, &action, &previousAction);
    ending.store(false);
    watcher = std::thread(watch);
    s.started.store(true);
}

void Watchdog::End() {
    Shared& s = shared();
    if (!s.started.exchange(false)) return;
    ending.store(true);
    wakeWatcher();
    watcher.join();
    sigaction(s.interruptSignal, &previousAction, nullptr);
    close(s.wake[0]);
    close(s.wake[1]);
    s.wake[0] = s.wake[1] = -1;
}

void Watchdog::RequestStop(int signal) noexcept {
    Shared& s = shared();
    if (!s.started.load()) return;
    // The first stop counts; its time is there before its signal is seen.
    if (s.stopSignal.load(std::memory_order_acquire) == 0) {
        s.stopAt.store(nowNs());
        s.stopSignal.store(signal, std::memory_order_release);
    }
    if (const uint64_t call = s.activeCall.load(std::memory_order_acquire); call != 0) interrupt(call, signal);
    wakeWatcher();
}

bool Watchdog::StopRequested() noexcept { return shared().stopSignal.load(std::memory_order_relaxed) != 0; }

void Watchdog::WatchCoroutines(lua_State* L) {
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "resume");
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, resumeFollowed, 1);
        lua_setfield(L, -3, "resume");
        lua_pushcclosure(L, wrapFollowed, 1);
        lua_setfield(L, -2, "wrap");
    }
    lua_pop(L, 1);
}

void ScriptCall::Begin(lua_State* L, const char* what) noexcept {
    Shared& s = shared();
    s.callState.store(L, std::memory_order_relaxed);
    s.callWhat.store(what, std::memory_order_relaxed);
    s.threadCount.store(0, std::memory_order_relaxed);
    s.activeCall.store(++lastCall, std::memory_order_release);
}

void ScriptCall::End() noexcept {
    Shared& s = shared();
    s.activeCall.store(0, std::memory_order_release);
    if (!s.hooked.load(std::memory_order_relaxed)) return;
    s.hooked.store(false, std::memory_order_relaxed);
    lua_sethook(s.callState.load(std::memory_order_relaxed), nullptr, 0, 0);
    const int n = std::min(s.threadCount.load(std::memory_order_relaxed), kMaxThreads);
    for (int i = 0; i < n; ++i) lua_sethook(s.threads[i].load(std::memory_order_relaxed), nullptr, 0, 0);
}

bool CarriesTraceback(const char* message) { return message != nullptr && std::strstr(message, kTracebackMark) != nullptr; }

}  // namespace tavimoor::bind
