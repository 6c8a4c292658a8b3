#pragma once
// `run --profile-lua`: the script functions that took the time, sampled into the frame profile
// (platform/core/Profiler.h). A timer signal on the main thread, every kInterval, sets a one-shot
// count hook (as the stand-alone interpreter does for Ctrl-C); at the next VM instruction the hook
// looks at the stack and removes itself. Runs of samples become one event per function and call
// depth. Without a hook the VM runs at full speed, so the overhead is bounded by the sample rate,
// not by how much Lua runs. Samples are taken only in traced frames; a hook set by debug.sethook
// is replaced while sampling.
#include <cstdint>

struct lua_State;

namespace tavimoor {

class LuaSampler {
public:
    static constexpr int64_t kIntervalUs = 1000;

    // The environment to sample from now on (null: none). Call between frames with the script
    // host's current environment: one that stops being current lives on until the next frame's
    // update, so the timer never hooks a closed state.
    static void Follow(lua_State* L);
    // Registers with the profiler and starts the timer; call on the main thread after
    // platform::Profiler::Start. Throws std::runtime_error when the timer cannot be made.
    static void Attach();
    // Stops the timer; call before platform::Profiler::Stop.
    static void Detach();
};

}  // namespace tavimoor
