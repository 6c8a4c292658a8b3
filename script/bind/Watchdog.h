#pragma once
// The script watchdog. Every call the host makes into Lua on the main thread (an entry point, a
// callback, a console line) is marked with a ScriptCall; a call that runs longer than the limit,
// or that is running when the run is asked to stop, is interrupted with a script error at its next
// Lua instruction, and the host goes on as after any script error.
//
// Nothing is hooked while calls behave: marking a call is a few plain stores, and a watcher
// thread that looks at them a few times a second. When a call overruns, the watcher signals the
// main thread, whose handler sets a count hook (lua_sethook is the one Lua call that may be made
// in a signal handler) on the call's state and on the coroutines it is running; the hook raises
// the error, again at every instruction until the call returns, so a script that catches it still
// ends. Code that runs no Lua instructions (a long C function) is not interrupted; a stop that
// finds the process still running after kStopDeadline ends it from the watcher.
//
// The error names the call (its `what`, or its outermost Lua function) and carries its traceback.
#include <chrono>

struct lua_State;

namespace tavimoor::bind {

class Watchdog {
public:
    // During a stop, calls may run this long each: the shutdown calls run, but a run still ends
    // within kStopDeadline of its signal.
    static constexpr std::chrono::milliseconds kStopGrace{250};
    static constexpr std::chrono::milliseconds kStopDeadline{1000};

    // Starts watching the calling thread's script calls, each limited to `limit` (zero: no limit;
    // stops are served either way). Throws std::runtime_error when the watcher cannot start.
    static void Start(std::chrono::milliseconds limit);
    // Stops the watcher; calls are no longer limited.
    static void End();

    // Async-signal-safe: the run is ending by `signal`. The running call is interrupted now and
    // later ones after kStopGrace; kStopDeadline after the first request, a process that is still
    // there exits with 128 + signal. Without Start, nothing happens.
    static void RequestStop(int signal) noexcept;
    static bool StopRequested() noexcept;

    // Makes coroutine.resume and coroutine.wrap of L's standard library tell the watchdog which
    // coroutine runs, so that a loop inside one is interrupted too.
    static void WatchCoroutines(lua_State* L);
};

// Marks a call from the host into Lua for as long as it lives. A call made while another runs (a
// host function called by a script that calls back into Lua) belongs to the outer one. `what`
// must outlive the call; null: the call is named after its outermost Lua function.
class ScriptCall {
public:
    ScriptCall(lua_State* L, const char* what) noexcept {
        if (depth_++ == 0) Begin(L, what);
    }
    ~ScriptCall() {
        if (--depth_ == 0) End();
    }
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

private:
    static void Begin(lua_State* L, const char* what) noexcept;
    static void End() noexcept;
    static inline int depth_ = 0;  // main thread only
};

// True when an error message carries a stack traceback already (a message handler then adds none).
bool CarriesTraceback(const char* message);

}  // namespace tavimoor::bind
