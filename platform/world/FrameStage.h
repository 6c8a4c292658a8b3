#pragma once
// The steps a subsystem adds to every frame: the widgets' input and layout, the sound and tween
// ticks, the physics step. The World runs its own phases (the main-thread queue, Start, the fixed
// steps with FixedUpdate, Update, frame tasks, LateUpdate, end-of-frame destruction and scene loads)
// and, between them, every registered stage by its order; it names none of them.
//
// Registration is process-wide, like the component kinds: code, not run state. A subsystem
// registers its stages once (its Register…Kinds function); registering a name again replaces that
// stage. Not while a frame runs.
#include <cstddef>
#include <limits>

namespace platform {

class World;

// The orders of the World's own phases. A stage runs after every phase whose order is at most its
// own and before the rest; stages of equal order run in registration order.
namespace frame_order {
inline constexpr int kMainThreadQueue = 200;
inline constexpr int kStart = 300;
inline constexpr int kFixedSteps = 400;
inline constexpr int kStartAgain = 450;  // components enabled during the fixed steps start before Update
inline constexpr int kUpdate = 500;
inline constexpr int kFrameTasks = 600;
inline constexpr int kLateUpdate = 700;
inline constexpr int kEndOfFrame = 800;
}  // namespace frame_order

struct FrameStage {
    enum class Clock { Frame, FixedStep };

    static constexpr std::size_t kAlways = std::numeric_limits<std::size_t>::max();

    const char* name = "";  // the profiler's name for it, and its identity; a literal (it is kept)
    int order = 0;
    void (*run)(World& world) = nullptr;
    // The subsystem's state (RunContext::SlotIdOf<TheirState>()): until the run made that slot, and
    // while it dozes (RunContext::Doze), the stage is skipped at no cost to the frame, as an idle
    // subsystem should be. A subsystem first used or woken during a frame joins at the World's next
    // phase.
    std::size_t needs = kAlways;
    // When set and false, the stage is skipped this time, without a profiler scope.
    bool (*due)(World& world) = nullptr;
    // FixedStep: once in every fixed step, after FixedUpdate (order among the fixed-step stages).
    Clock clock = Clock::Frame;
};

class FrameStages {
public:
    static void Register(FrameStage stage);
    static void Unregister(const char* name);
};

}  // namespace platform
