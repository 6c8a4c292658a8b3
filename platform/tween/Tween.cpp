/*
 * Plays one value along an eased timeline and tells callbacks when passes and the whole run end.
 * Start resets the run and hands the tween to a manager. From then on, advances that stay inside a
 * cached pass touch just the TweenHot record, while the rest go through tickSlow, which uses up
 * the delay, lets Begin read the start value and calls Advance. Advance moves the position, writes
 * the value, caches the pass it landed in, then runs callbacks. Runs end in Finish, which flags
 * the manager to let the tween go later. Code that changes the timeline must call invalidatePass,
 * or the record keeps playing the old pass.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/InvalidValue.h"
#include "platform/core/Log.h"
#include "platform/tween/TweenManager.h"

namespace platform::tween {

namespace {

// Clock sums of float frame times miss exact boundaries by a few ulps; within this many seconds a
// timeline counts as having arrived.
constexpr double kArrive = 1e-6;

// The test is negated so that NaN, for which >= is false, is rejected along with negative numbers.
void checkTime(float seconds, const char* what) {
    if (!(seconds >= 0) || !std::isfinite(seconds))
        ThrowInvalidValue(std::string("the tween ") + what, NumberText(seconds) + " is not a finite number of seconds >= 0");
}

}  // namespace

// Advances call the ease through its pointer without a null check, so the record needs a curve
// from the outset.
Tween::Tween() { own_.ease = GetEaseFunction(EaseType::Linear); }

Tween::~Tween() = default;

// No invalidatePass is needed: the record's ease pointer is read afresh at each advance, so a
// cached pass picks up the new curve.
Tween& Tween::SetEase(EaseType ease) {
    hot_->ease = GetEaseFunction(ease);
    easeType_ = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    checkTime(seconds, "delay");
    // A tween still waiting waits for the new delay, less what it waited already.
    if (hot_->state != TweenState::Idle && hot_->state != TweenState::Finished && delayLeft_ > 0)
        delayLeft_ = std::max(0.0, delayLeft_ + seconds - delay_);
    // Stored last, because the adjustment above needs the old delay. With a delay of 2 and 0.5
    // left, a new delay of 3 leaves 0.5 + 3 - 2 = 1.5; a new delay of 1 gives -0.5, which is
    // raised to 0 and ends the wait.
    delay_ = seconds;
    return *this;
}

// The position is kept in seconds, so a new duration in mid-run changes the fraction reached. The
// cached pass holds 1 / duration and its end time, and must go.
Tween& Tween::SetDuration(float seconds) {
    checkTime(seconds, "duration");
    duration_ = seconds;
    invalidatePass();
    return *this;
}

Tween& Tween::SetTimeScale(float scale) {
    if (!(scale >= 0) || !std::isfinite(scale)) ThrowInvalidValue("the tween time scale", NumberText(scale) + " is not a finite number >= 0");
    hot_->timeScale = scale;
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    hot_->ignoreTimeScale = ignore;
    return *this;
}

Tween& Tween::SetLoops(LoopType type, int count, float delayBetweenLoops) {
    if (type != LoopType::None && type != LoopType::RestartFromBeginning && type != LoopType::PingPong)
        throw std::invalid_argument("no loop type " + std::to_string(static_cast<int32_t>(type)));
    checkTime(delayBetweenLoops, "loop delay");
    loopType_ = type;
    // Negative counts collapse to one value, while 0 is stored as given and read as a single pass
    // by passes().
    loopCount_ = count < 0 ? kInfiniteLoops : count;
    loopDelay_ = delayBetweenLoops;
    invalidatePass();
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    relative_ = relative;
    return *this;
}

Tween& Tween::SetOnComplete(Callback callback) {
    // Clearing a callback that was never set should not cost an allocation.
    if (!hooks_ && !callback) return *this;
    if (!hooks_) hooks_ = std::make_unique<Hooks>();
    hooks_->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::SetOnLoop(Callback callback) {
    if (!hooks_ && !callback) return *this;
    if (!hooks_) hooks_ = std::make_unique<Hooks>();
    hooks_->onLoop = std::move(callback);
    return *this;
}

Tween& Tween::SetContext(const void* context) {
    context_ = context;
    return *this;
}

Tween& Tween::SetNext(std::shared_ptr<Tween> next) {
    if (next.get() == this) throw std::invalid_argument("a tween cannot follow itself");
    if (!hooks_ && !next) return *this;
    if (!hooks_) hooks_ = std::make_unique<Hooks>();
    hooks_->next = std::move(next);
    return *this;
}

// ---- timeline ----------------------------------------------------------------------------------

int Tween::passes() const {
    if (loopType_ == LoopType::None) return 1;
    if (loopCount_ < 0) return -1;
    return loopCount_ == 0 ? 1 : loopCount_;
}

double Tween::period() const { return double(duration_) + (loopType_ == LoopType::None ? 0.0 : double(loopDelay_)); }

// Rests lie between passes, so there is one fewer than passes: 3 passes of 2 s with a loop delay
// of 0.5 last 3 * 2 + 2 * 0.5 = 7 s.
double Tween::playDuration() const {
    const int n = passes();
    if (n < 0) return std::numeric_limits<double>::infinity();
    return n * double(duration_) + (n - 1) * (loopType_ == LoopType::None ? 0.0 : double(loopDelay_));
}

// With duration 2 and loop delay 0.5 the period is 2.5. Position 3 is then 0.5 s into pass 1,
// fraction 0.25, or 0.75 in ping-pong. Position 2.2 lies in the rest after pass 0 and clamps to 1.
float Tween::fractionAt(double position, int* pass) const {
    const double per = period();
    const int n = passes();
    long long k;
    float f;
    // Without a period the position says nothing about the pass, so a finite run counts as being
    // in its last pass and an endless one uses the counter Advance keeps.
    if (per <= 0) {
        k = n > 0 ? n - 1 : std::max(0, zeroPeriodPasses_ - 1);
        f = 1;
    } else {
        k = static_cast<long long>(std::floor(position / per));
        if (k < 0) k = 0;
        // The end of the timeline belongs to the last pass. Without this, 3 passes of 2 s at
        // position 6 would give pass 3 at fraction 0 instead of pass 2 at fraction 1.
        if (n > 0 && k > n - 1) k = n - 1;
        const double within = position - double(k) * per;
        f = duration_ > 0 ? static_cast<float>(std::clamp(within / duration_, 0.0, 1.0)) : 1.0f;
    }
    if (loopType_ == LoopType::PingPong && (k & 1)) f = 1 - f;
    if (pass) *pass = static_cast<int>(std::min<long long>(k, std::numeric_limits<int>::max()));
    return f;
}

int Tween::completedAt(double position) const {
    const double per = period();
    const int n = passes();
    if (per <= 0) return n > 0 ? n : zeroPeriodPasses_;
    position += kArrive;
    if (position < duration_) return 0;
    // Pass i ends at i * period + duration. With duration 2 and period 2.5, position 4.4 gives
    // floor(0.96) + 1 = 1 ended pass and 4.5 gives 2.
    const double c = std::floor((position - duration_) / per) + 1;
    if (n > 0 && c > n) return n;
    return c > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(c);
}

int Tween::completedLoops() const {
    // An idle tween needs its own answer, since completedAt reports a finite run of zero-length
    // passes as complete at whatever position.
    if (hot_->state == TweenState::Idle) return 0;
    return completedAt(hot_->position);
}

// ---- control -----------------------------------------------------------------------------------

void Tween::restartRun() {
    hot_->state = TweenState::Running;
    delayLeft_ = delay_;
    const double total = playDuration();
    // A reversed run begins at the end of its timeline. An endless one has no end to begin from,
    // so it gets 0.
    hot_->position = reversed_ && std::isfinite(total) ? total : 0;
    zeroPeriodPasses_ = 0;
    // Makes the next advance call Begin again, so each run reads its start value anew.
    begun_ = false;
    invalidatePass();
}

void Tween::Start() {
    if (inPool_) throw std::logic_error("a recycled tween was started after its completion; take a new one");
    if (hot_->state == TweenState::Running) return;
    if (hot_->state == TweenState::Paused) {
        hot_->state = TweenState::Running;
        return;
    }
    if (manager_ == nullptr) {
        std::shared_ptr<Tween> self = weak_from_this().lock();
        if (!self) throw std::logic_error("a tween is started through the std::shared_ptr that owns it");
        std::shared_ptr<TweenManager> home = home_.lock();
        TweenManager& m = home ? *home : TweenManager::Instance();
        // Must come before add, which may copy the record into the manager's array at once; state
        // and position have to be set by then.
        restartRun();
        m.add(std::move(self));
        return;
    }
    // Still held by a manager, for instance when started from its own completion callback. Setting
    // the state back to Running is enough, because release() drops only tweens it finds Finished.
    restartRun();
}

void Tween::Pause() {
    if (hot_->state == TweenState::Running) hot_->state = TweenState::Paused;
}

void Tween::Resume() {
    if (hot_->state == TweenState::Paused) hot_->state = TweenState::Running;
}

// Callers must give up on false: the target was gone and the run has already been finished here.
bool Tween::ensureBegun() {
    if (begun_) return true;
    begun_ = true;
    if (Begin()) return true;
    Finish(false);
    return false;
}

void Tween::Stop(bool complete) {
    if (hot_->state == TweenState::Idle || hot_->state == TweenState::Finished) return;
    if (!complete) {
        Finish(false);
        return;
    }
    // A tween stopped during its delay has not read its start value yet, and the final write below
    // depends on it.
    if (!ensureBegun()) return;
    const int n = passes();
    float f;
    if (reversed_) {
        hot_->position = 0;
        f = loopType_ == LoopType::PingPong ? fractionAt(0, nullptr) : 0.0f;
    } else if (n > 0) {
        hot_->position = playDuration();
        // Passes with an odd index run backwards, so a ping-pong of 2 ends on the start value and
        // one of 3 on the end value.
        f = (loopType_ == LoopType::PingPong && ((n - 1) & 1)) ? 0.0f : 1.0f;
    } else {
        // Endless: the end of the pass in progress.
        int pass = 0;
        fractionAt(hot_->position, &pass);
        f = (loopType_ == LoopType::PingPong && (pass & 1)) ? 0.0f : 1.0f;
    }
    if (!Apply(hot_->ease(f))) {
        Finish(false);
        return;
    }
    Finish(true);
}

void Tween::JumpTo(float elapsed) {
    if (!std::isfinite(elapsed)) ThrowInvalidValue("the tween jump time", NumberText(elapsed) + " is not a finite number");
    const double total = playDuration();
    // For endless loops the total is infinity and just the lower bound applies. On a tween that is
    // idle or finished the position set here lasts until Start, which resets it.
    hot_->position = std::clamp<double>(elapsed, 0.0, total);
    delayLeft_ = 0;
    invalidatePass();
    if (hot_->state != TweenState::Running && hot_->state != TweenState::Paused) return;
    if (!ensureBegun()) return;
    if (!Apply(hot_->ease(fractionAt(hot_->position, nullptr)))) Finish(false);
}

void Tween::Reverse() {
    reversed_ = !reversed_;
    // The fast path can only add time, so a pass cached for forward play must not survive a change
    // of direction.
    invalidatePass();
}

void Tween::Finish(bool completed) {
    // Set before the callbacks run, so that one of them can call Start: on a tween still marked
    // Running that would do nothing.
    hot_->state = TweenState::Finished;
    invalidatePass();
    // Only a flag: the manager may be in the middle of its walk, where taking the tween out would
    // shift the records.
    if (manager_) manager_->finished_ = true;
    if (!completed) return;
    if (!hooks_) return;
    Call(hooks_->onComplete, "OnComplete");
    // The completion callback may have started this tween again: then it has not ended.
    if (hot_->state != TweenState::Finished || !hooks_->next) return;
    // The copy keeps the follow-up alive while it is being started, whatever happens to the hooks.
    const std::shared_ptr<Tween> next = hooks_->next;
    try {
        next->Start();
    } catch (const std::exception& e) {
        Log::Exception(e.what(), "Tween.Next");
    }
}

void Tween::Call(const Callback& callback, const char* what) {
    if (!callback) return;
    try {
        callback(*this);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), std::string("Tween.") + what);
    } catch (...) {
        Log::Exception("unknown exception", std::string("Tween.") + what);
    }
}

void Tween::tickSlow(double step) {
    if (delayLeft_ > 0) {
        delayLeft_ -= step;
        if (delayLeft_ > kArrive) return;
        // Time beyond the delay is played, not lost: with 0.010 s left and a step of 0.016 s, the
        // first advance gets 0.006 s.
        step = std::max(0.0, -delayLeft_);
        delayLeft_ = 0;
    }
    if (!ensureBegun()) return;
    Advance(step);
}

// Prepares the record so that tick can play the rest of the current pass alone. Leaving early
// keeps the cache empty, and later advances then take the slow path.
void Tween::cachePass(double total) {
    invalidatePass();
    const double per = period();
    if (per <= 0 || duration_ <= 0) return;
    const int n = passes();
    long long k = static_cast<long long>(std::floor(hot_->position / per));
    if (k < 0 || (n > 0 && k > n - 1)) return;
    const double start = double(k) * per;
    // Local time within the pass, as a float: short of the end by kArrive, far more than a float's
    // rounding at the durations a pass has.
    const float until = static_cast<float>(std::min(start + duration_, total) - kArrive - start);
    // Already at the end of the pass or resting after it, where the loop boundary has to be looked
    // for.
    if (hot_->position - start >= until) return;
    BindApply(*hot_);
    hot_->passStart = start;
    hot_->invDuration = 1.0f / duration_;
    hot_->flip = loopType_ == LoopType::PingPong && (k & 1);
    hot_->fastUntil = until;
}

void Tween::BindApply(detail::TweenHot& hot) {
    hot.apply = &Tween::applyVirtual;
    // Stored as a Tween pointer, the type applyVirtual casts it back to; a pointer of another type
    // would not survive the trip through void*.
    hot.target = this;
}

void Tween::Advance(double dt) {
    const int n = passes();
    const double per = period();
    if (per <= 0) {
        // Passes that take no time: a finite count plays out at once, an endless one plays one pass
        // per advance.
        if (reversed_) {
            if (Apply(hot_->ease(0))) Finish(true);
            else Finish(false);
            return;
        }
        // A ping-pong of 3 writes 1, 0, 1 within this one call, with OnLoop after the first two
        // and completion after the third.
        const int run = n > 0 ? n : 1;
        for (int i = 0; i < run; ++i) {
            const int pass = zeroPeriodPasses_++;
            const float f = (loopType_ == LoopType::PingPong && (pass & 1)) ? 0.0f : 1.0f;
            if (!Apply(hot_->ease(f))) {
                Finish(false);
                return;
            }
            if (n > 0 && zeroPeriodPasses_ >= n) {
                Finish(true);
                return;
            }
            if (hooks_) Call(hooks_->onLoop, "OnLoop");
            // The counter is at least 1 here unless the callback restarted the tween, which sets
            // it back to 0. The new run then belongs to the next advance.
            if (hot_->state == TweenState::Finished || hot_->state == TweenState::Idle || zeroPeriodPasses_ == 0) return;
        }
        return;
    }

    const double total = playDuration();
    const double before = hot_->position;
    const int loopsBefore = completedAt(before);
    bool done;
    float f;
    if (!reversed_) {
        hot_->position = before + dt;
        // Never true for endless loops, whose total is infinity, so the use of n below sees a
        // finite count.
        done = hot_->position >= total - kArrive;
        if (done) {
            hot_->position = total;
            f = (loopType_ == LoopType::PingPong && ((n - 1) & 1)) ? 0.0f : 1.0f;
        } else {
            f = fractionAt(hot_->position, nullptr);
        }
    } else {
        hot_->position = before - dt;
        done = hot_->position <= kArrive;
        if (done) hot_->position = 0;
        f = done ? 0.0f : fractionAt(hot_->position, nullptr);
    }
    // Still bound from the pass just played (anything that changes what it writes clears it): the
    // write then needs nothing of this object either.
    const float v = hot_->ease(f);
    if (!(hot_->apply ? hot_->apply(*hot_, v) : Apply(v))) {
        Finish(false);
        return;
    }
    // Comes before the callbacks, so that a setting changed in one of them clears this cache
    // rather than being followed by one built on the old total.
    if (!done && !reversed_) cachePass(total);
    const int loopsAfter = done && !reversed_ ? n : (done ? 0 : completedAt(hot_->position));
    // Loop ends crossed in either direction, except the end of the last pass.
    const int lastLoop = n > 0 ? n - 1 : std::numeric_limits<int>::max();
    // With 3 passes of 1 s, a step from 0.5 to 2.5 crosses 2 ends. A step past 3 ends all 3
    // passes, but the last is capped away, so again 2 loop callbacks run before completion.
    int crossed = reversed_ ? std::min(loopsBefore, lastLoop) - loopsAfter : std::min(loopsAfter, lastLoop) - loopsBefore;
    const double runMark = hot_->position;
    for (; crossed > 0; --crossed) {
        if (hooks_) Call(hooks_->onLoop, "OnLoop");
        // A callback that stopped, paused-and-jumped or restarted the tween decides what follows.
        if (hot_->state != TweenState::Running || hot_->position != runMark) return;
    }
    if (done) Finish(true);
}

}  // namespace platform::tween

namespace platform::tween {

// Writes through hot_, so the record must be back inside the tween first. The manager, home and
// pool fields are left for the manager to handle.
void Tween::Reset() {
    easeType_ = EaseType::Linear;
    hot_->ease = GetEaseFunction(EaseType::Linear);
    delay_ = 0;
    duration_ = 1;
    hot_->timeScale = 1;
    hot_->ignoreTimeScale = false;
    loopType_ = LoopType::None;
    loopCount_ = 1;
    loopDelay_ = 0;
    relative_ = false;
    // Drops the callbacks with what they captured, and the follow-up, but keeps the allocation for
    // the next use.
    if (hooks_) *hooks_ = Hooks{};
    context_ = nullptr;
    hot_->state = TweenState::Idle;
    delayLeft_ = 0;
    hot_->position = 0;
    zeroPeriodPasses_ = 0;
    reversed_ = false;
    begun_ = false;
    invalidatePass();
}

}  // namespace platform::tween
