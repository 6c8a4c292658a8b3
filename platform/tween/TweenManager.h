#pragma once
// The tween manager: holds the started tweens, advances them once per frame, recycles finished
// pooled tweens, and stops or finds tweens by target or by context.
//
// Every World has one (TweenManager::Instance()); the tween stage advances it after LateUpdate,
// with the frame's game and real time steps, so tween values set in a frame are in place for
// drawing and for the next frame's Update. A manager can also stand alone
// (std::make_shared<TweenManager>(), advanced by calling Update), as tests and benchmarks do.
//
// A tween started inside Update (from a callback: a follow-up, a restart) first advances in the
// next Update. A frame with no started tween returns at once. Everything is main-thread only.
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace platform::tween {

class TransformTween;
template <class T>
class ValueTween;

class TweenManager : public std::enable_shared_from_this<TweenManager> {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The current World's manager (made on first use); throws std::logic_error when there is no World.
    static TweenManager& Instance();

    // Advances every running tween: game-time tweens by deltaTime, the others by
    // unscaledDeltaTime (each times its own time scale). Then lets the finished ones go.
    void Update(float deltaTime, float unscaledDeltaTime);
    // Nothing for Update to do: no started tween and none to let go.
    bool idle() const { return active_.empty() && !finished_; }
    // The run's manager, idle: its frame stage is skipped until a tween starts.
    void DozeInRun();

    // ---- factories ----
    // A transform tween from the pool (a new one when the pool is empty); Idle, default settings.
    std::shared_ptr<TransformTween> TakeTransformTween();
    // A value tween of T (float, Vector2, Vector3, Vector4, Color, Quaternion, Rect): from the
    // pool while recycling is on, else a new one that is not recycled.
    template <class T>
    std::shared_ptr<ValueTween<T>> TakeValueTween();
    // Whether finished value tweens from TakeValueTween go back to their pool (on by default).
    // Transform tweens always do.
    void SetRecycleTweens(bool on) { recycle_ = on; }
    bool recycleTweens() const { return recycle_; }
    // Idle tweens waiting in the pools, all kinds together.
    size_t pooledCount() const;
    void ClearPools();

    // ---- queries (started tweens that have not finished) ----
    size_t runningCount() const;
    std::vector<std::shared_ptr<Tween>> AllTweens() const;
    std::vector<std::shared_ptr<Tween>> TweensOf(const void* target) const;
    std::vector<std::shared_ptr<Tween>> TweensWithContext(const void* context) const;
    bool IsTweening(const void* target) const;

    // ---- stops (see Tween::Stop); each answers how many tweens it stopped ----
    int StopAll(bool complete = false);
    int StopTweensOf(const void* target, bool complete = false);
    int StopTweensWithContext(const void* context, bool complete = false);

    // The pool index of each pooled kind (Tween::poolSlot_).
    enum PoolSlot : int { kTransformPool = 0, kFirstValuePool = 1 };

private:
    friend class Tween;

    void add(std::shared_ptr<Tween> tween);
    // Appends a tween and its record to active_ and hot_.
    void hold(std::shared_ptr<Tween> tween);
    void release();
    std::shared_ptr<Tween> takePooled(int slot);
    template <class F>
    int stopWhere(F&& match, bool complete);

    // The held tweens in the order they were started, and beside them (same index) their
    // per-frame records, which the walk in Update sweeps without touching the tween objects.
    std::vector<std::shared_ptr<Tween>> active_;
    std::vector<detail::TweenHot> hot_;
    // Started during Update: they keep their own records until the walk is over, so that hot_
    // never grows (and moves) while a tween of it is advancing.
    std::vector<std::shared_ptr<Tween>> pending_;
    std::vector<std::vector<std::shared_ptr<Tween>>> pools_;
    bool updating_ = false;
    bool finished_ = false;  // some tween finished since the last release
    bool dozing_ = false;    // the run's manager, its stage skipped until a tween starts
    bool recycle_ = true;
};

}  // namespace platform::tween

#include "platform/tween/ValueTween.h"

namespace platform::tween {

// The pool slot of each value type.
template <class T>
struct PoolOf;
template <> struct PoolOf<float> { static constexpr int slot = TweenManager::kFirstValuePool + 0; };
template <> struct PoolOf<Vector2> { static constexpr int slot = TweenManager::kFirstValuePool + 1; };
template <> struct PoolOf<Vector3> { static constexpr int slot = TweenManager::kFirstValuePool + 2; };
template <> struct PoolOf<Vector4> { static constexpr int slot = TweenManager::kFirstValuePool + 3; };
template <> struct PoolOf<Color> { static constexpr int slot = TweenManager::kFirstValuePool + 4; };
template <> struct PoolOf<Quaternion> { static constexpr int slot = TweenManager::kFirstValuePool + 5; };
template <> struct PoolOf<Rect> { static constexpr int slot = TweenManager::kFirstValuePool + 6; };

template <class T>
std::shared_ptr<ValueTween<T>> TweenManager::TakeValueTween() {
    if (!recycle_) {
        auto t = std::make_shared<ValueTween<T>>();
        t->home_ = weak_from_this();
        return t;
    }
    constexpr int slot = PoolOf<T>::slot;
    if (std::shared_ptr<Tween> t = takePooled(slot)) return std::static_pointer_cast<ValueTween<T>>(std::move(t));
    auto t = std::make_shared<ValueTween<T>>();
    t->home_ = weak_from_this();
    t->poolSlot_ = slot;
    return t;
}

// The run's manager in the RunContext; shared, since the script facade may hold it past the run.
struct TweenManagerSlot {
    std::shared_ptr<TweenManager> manager = std::make_shared<TweenManager>();
};

}  // namespace platform::tween
