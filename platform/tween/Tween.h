#pragma once
// A tween: something that changes over time, advanced once per frame by a TweenManager.
//
// Timeline. After Start, a tween waits `delay` seconds, then plays passes of `duration` seconds;
// each pass maps its time fraction through the ease curve to the value fraction applied to the
// target (0: start value, 1: end value). The loop settings say how many passes there are:
//   LoopType::None                  one pass (the count is ignored);
//   LoopType::RestartFromBeginning  `count` passes, each from the start value to the end value;
//   LoopType::PingPong              `count` passes, every second one played backwards (from the
//                                   end value back to the start value), so 2 is there and back;
// a count of kInfiniteLoops (or any negative count) plays for ever, 0 counts as 1. Between two
// passes the tween rests `loopDelay` seconds at the value the last pass ended on.
//
// Time. A tween runs on game time (scaled by the platform time scale) unless SetIgnoreTimeScale,
// then on real time; either is further multiplied by its own SetTimeScale. The clock of the
// timeline is elapsed(): seconds of play after the delay, across all passes and loop delays.
//
// Start value. Read from the target when the delay is over (the first time a value is applied),
// unless a start value was set. Relative mode makes the end value the start value plus the given
// end value. A tween that is never started never reads or writes its target.
//
// Callbacks. The per-loop callback runs after every pass that another pass follows (once per pass,
// also when several end in one frame); the completion callback runs when the last pass ends (or on
// Stop(true)); then the follow-up tween, if any, is started. Callbacks run on the main thread
// inside the manager's update; an exception that escapes one is logged at level Exception and the
// tween goes on as if it had returned. A tween whose target no longer exists stops itself without
// calling back.
//
// Reverse turns the direction of play: the timeline runs backwards from where it is and the tween
// completes when it arrives at the start (a tween reversed before it starts plays from its end).
//
// Recycling. Tweens taken from a manager's pools (TweenManager::TakeTransformTween,
// TakeValueTween) go back to the pool once they have finished or been stopped, after their
// callbacks have run; the holder must not use such a tween after its completion callback. Tweens
// made with std::make_shared are never recycled and may be started again after they finished.
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "platform/tween/Ease.h"

namespace platform::tween {

enum class LoopType : int32_t { None = 0, RestartFromBeginning = 1, PingPong = 2 };

enum class TweenState : uint8_t {
    Idle,      // made, not started (or reset by its pool)
    Running,   // started: waiting for its delay or playing
    Paused,    // started, not advancing
    Finished,  // completed or stopped
};

class TweenManager;
class Tween;

namespace detail {

// What the manager's per-frame walk reads and writes of a running tween, kept apart from the
// rest: the manager holds these records of all its tweens in one dense array (a tween it does not
// hold keeps its record inside itself), so an advance that stays within a pass touches one small
// record in sequence and the tween's target, and never the tween object itself.
struct TweenHot {
    // The timeline position (see Tween::elapsed) and the pass being played: its start, the local
    // time up to which the cache holds, and 1 / duration (see Tween::tick).
    double position = 0;
    double passStart = 0;
    float fastUntil = -std::numeric_limits<float>::infinity();
    float invDuration = 0;
    float timeScale = 1;
    TweenState state = TweenState::Idle;
    bool ignoreTimeScale = false;
    bool flip = false;
    EaseFunction ease = nullptr;
    // Writes a value fraction to the target; false: the target is gone. Set by the tween when it
    // caches a pass, with whatever it needs in `target` and `values` (a number tween: its target
    // object and the start and end values, so the write reads nothing of the tween object).
    bool (*apply)(TweenHot& hot, float fraction) = nullptr;
    void* target = nullptr;
    alignas(4) unsigned char values[8] = {};
};
// One cache line per running tween.
static_assert(sizeof(TweenHot) <= 64);

// The bytes a record has for a value tween's start and end values.
inline constexpr std::size_t kRecordValueBytes = sizeof(TweenHot::values);

// A value tween's start and end values in its record (when 2 * sizeof(T) <= kRecordValueBytes).
template <class T>
void StoreValues(TweenHot& hot, const T& from, const T& end) {
    std::memcpy(hot.values, &from, sizeof(T));
    std::memcpy(hot.values + sizeof(T), &end, sizeof(T));
}
template <class T>
void LoadValues(const TweenHot& hot, T& from, T& end) {
    std::memcpy(&from, hot.values, sizeof(T));
    std::memcpy(&end, hot.values + sizeof(T), sizeof(T));
}

}  // namespace detail

class Tween : public std::enable_shared_from_this<Tween> {
public:
    static constexpr int kInfiniteLoops = -1;
    using Callback = std::function<void(Tween&)>;

    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- settings (take effect from the next advance; chainable) ----
    Tween& SetEase(EaseType ease);
    // Negative or non-finite times are misuse (std::invalid_argument), as is a negative scale.
    Tween& SetDelay(float seconds);
    Tween& SetDuration(float seconds);
    Tween& SetTimeScale(float scale);
    Tween& SetIgnoreTimeScale(bool ignore);
    Tween& SetLoops(LoopType type, int count = kInfiniteLoops, float delayBetweenLoops = 0);
    Tween& SetRelative(bool relative);
    Tween& SetOnComplete(Callback callback);
    Tween& SetOnLoop(Callback callback);
    // Any identity (a window, a scene object) to stop or find tweens by; never dereferenced.
    Tween& SetContext(const void* context);
    // Started when this tween completes (not when it is stopped without completing).
    Tween& SetNext(std::shared_ptr<Tween> next);

    // ---- control ----
    // Starts from the beginning on the manager that made it (else the current World's). Starting a
    // running tween does nothing; starting a paused one resumes it; a finished one starts over.
    // Starting a pooled tween that has gone back to its pool throws std::logic_error.
    void Start();
    void Pause();
    void Resume();
    // Stops at once. With complete: first moves the target to where the tween would end (the end
    // of the current pass for endless loops), then calls the completion callback and starts the
    // follow-up.
    void Stop(bool complete = false);
    // Moves to `elapsed` seconds of play (clamped to the timeline; the delay counts as over) and,
    // on a started tween, applies the value there. Passes skipped this way call no callbacks; a
    // jump to the end completes the tween at the next advance.
    void JumpTo(float elapsed);
    void Reverse();
    // Started, not paused, not finished.
    bool IsRunning() const { return hot_->state == TweenState::Running; }

    // ---- state ----
    TweenState state() const { return hot_->state; }
    EaseType ease() const { return easeType_; }
    float delay() const { return delay_; }
    float duration() const { return duration_; }
    float timeScale() const { return hot_->timeScale; }
    bool ignoresTimeScale() const { return hot_->ignoreTimeScale; }
    LoopType loopType() const { return loopType_; }
    int loopCount() const { return loopCount_; }
    float loopDelay() const { return loopDelay_; }
    bool relative() const { return relative_; }
    bool reversed() const { return reversed_; }
    const void* context() const { return context_; }
    std::shared_ptr<Tween> next() const { return hooks_ ? hooks_->next : nullptr; }
    // Seconds of play so far (see the timeline above).
    double elapsed() const { return hot_->position; }
    // All passes with the loop delays between them; infinity for endless loops.
    double playDuration() const;
    // Passes that have ended so far.
    int completedLoops() const;
    // The object whose value the tween changes (see TweenTarget::owner); nullptr when none.
    virtual const void* target() const = 0;

protected:
    Tween();

    // Back to a freshly made tween: default settings, no callbacks, Idle. Pools call it; types
    // with settings of their own extend it.
    virtual void Reset();
    // Once per run, before the first value is applied: read the start value. false: the target is
    // gone (the tween stops itself).
    virtual bool Begin() { return true; }
    // Applies a value fraction (0 start, 1 end; eases may overshoot). false: the target is gone.
    virtual bool Apply(float fraction) = 0;
    // Advances by dt seconds of this tween's own time once the delay is over. The default plays
    // the eased timeline; spring tweens, which have no timeline, replace it.
    virtual void Advance(double dt);
    // The last step of every run: state Finished; with completed, the completion callback and the
    // follow-up. Also where a target found gone ends (completed false).
    void Finish(bool completed);
    // Runs a callback, logging what escapes it.
    void Call(const Callback& callback, const char* what);
    // Whether Begin has run in this run (the start value is known).
    bool begun() const { return begun_; }
    // Fills hot.apply, hot.target and hot.values for the frames of a cached pass. The default
    // calls Apply on this tween; a type that can write its target from the record alone does so.
    virtual void BindApply(detail::TweenHot& hot);
    // Forgets the cached pass (after anything that moves the timeline other than an advance, or
    // changes what BindApply put in the record).
    void invalidatePass() {
        hot_->fastUntil = -std::numeric_limits<float>::infinity();
        hot_->apply = nullptr;
    }

private:
    friend class TweenManager;

    // What an advance that stays within the cached pass leaves to do.
    enum class Tick { Done, Slow, TargetGone };
    static Tick tick(detail::TweenHot& hot, float deltaTime, float unscaledDeltaTime, double& step);
    static bool applyVirtual(detail::TweenHot& hot, float fraction) {
        return static_cast<Tween*>(hot.target)->Apply(fraction);
    }
    void tickSlow(double step);
    void restartRun();
    void cachePass(double total);
    // The pass a timeline position falls in, and the (ping-pong adjusted) time fraction there.
    float fractionAt(double position, int* pass) const;
    int completedAt(double position) const;
    int passes() const;  // -1: endless
    double period() const;
    bool ensureBegun();

    // The per-frame state: own_ (at the end of the object, after what the slower steps of an
    // advance read) while no manager holds the tween, else the manager's record (which the manager
    // moves, and then points hot_ at again).
    detail::TweenHot* hot_ = &own_;
    bool reversed_ = false;
    bool begun_ = false;
    double delayLeft_ = 0;

    // Settings.
    EaseType easeType_ = EaseType::Linear;
    float delay_ = 0;
    float duration_ = 1;
    LoopType loopType_ = LoopType::None;
    int loopCount_ = 1;
    float loopDelay_ = 0;
    bool relative_ = false;
    int zeroPeriodPasses_ = 0;  // passes played by a timeline whose passes take no time
    const void* context_ = nullptr;
    // Callbacks and the follow-up live apart from the per-frame state (made on first use, kept
    // when the tween is recycled), which keeps a tween small for the manager's walk.
    struct Hooks {
        Callback onComplete, onLoop;
        std::shared_ptr<Tween> next;
    };
    std::unique_ptr<Hooks> hooks_;

    // The manager holding this tween while it is started (cleared when it lets the tween go), the
    // manager that made it (for Start), and the pool it returns to (-1: none).
    TweenManager* manager_ = nullptr;
    std::weak_ptr<TweenManager> home_;
    int poolSlot_ = -1;
    bool inPool_ = false;  // waiting in its pool: a holder that starts it misuses a recycled tween

    detail::TweenHot own_;
};

// Inline for the manager's loop: most advances of a running tween stay inside one pass. The pass
// being played is cached in the record (cachePass): until the pass's local time reaches fastUntil
// an advance is a multiply, the ease and the write, with no loop boundary, delay or end to look
// for (a cached pass implies the delay is over). Anything else is left to tickSlow, with `step`.
inline Tween::Tick Tween::tick(detail::TweenHot& hot, float deltaTime, float unscaledDeltaTime, double& step) {
    step = double(hot.ignoreTimeScale ? unscaledDeltaTime : deltaTime) * hot.timeScale;
    const double next = hot.position + step;
    const double local = next - hot.passStart;
    if (!(local < hot.fastUntil)) return Tick::Slow;
    hot.position = next;
    const float f = static_cast<float>(local * hot.invDuration);
    return hot.apply(hot, hot.ease(hot.flip ? 1 - f : f)) ? Tick::Done : Tick::TargetGone;
}

}  // namespace platform::tween
