/*
 * Advances started tweens once per Update and recycles those that end. active_ and hot_ run side
 * by side: entry i of one is the tween, entry i of the other its record, and the tween's hot_
 * pointer must follow whenever a record moves. The walk plays what it can from the records and
 * turns to the tween object for the rest. During the walk neither list changes: new tweens wait in
 * pending_, and ended ones are only flagged until release() compacts both lists.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>

#include "platform/core/RunContext.h"
#include "platform/tween/TransformTween.h"

namespace platform::tween {

namespace {

// Slot numbers index pools_ without a bounds check, so this must stay above the highest slot given
// to a tween.
constexpr int kPoolCount = TweenManager::kFirstValuePool + 7;

}  // namespace

TweenManager::TweenManager() : pools_(kPoolCount) {}

TweenManager::~TweenManager() {
    // Tweens held elsewhere outlive the manager: they must not point at it, nor at its records.
    for (size_t i = 0; i < active_.size(); ++i) {
        Tween& t = *active_[i];
        // Copied before the pointer moves, so a holder still reads the state and position the
        // tween had.
        t.own_ = hot_[i];
        t.hot_ = &t.own_;
        t.manager_ = nullptr;
    }
    // Waiting tweens still use the record inside themselves, so there is nothing to copy back.
    for (const auto& t : pending_) t->manager_ = nullptr;
}

TweenManager& TweenManager::Instance() { return *RunContext::Get().Slot<TweenManagerSlot>().manager; }

void TweenManager::DozeInRun() {
    // Outside a run there is nothing to doze, and the flag stays clear so that add does not try to
    // wake anything.
    if (RunContext* run = RunContext::Current()) {
        dozing_ = true;
        run->Doze(RunContext::SlotIdOf<TweenManagerSlot>());
    }
}

void TweenManager::add(std::shared_ptr<Tween> tween) {
    if (dozing_) [[unlikely]] {
        dozing_ = false;
        if (RunContext* run = RunContext::Current()) run->Wake(RunContext::SlotIdOf<TweenManagerSlot>());
    }
    // Set even for a tween that has to wait, so that starting it again restarts it in place
    // instead of adding it twice.
    tween->manager_ = this;
    if (updating_) pending_.push_back(std::move(tween));
    else hold(std::move(tween));
}

void TweenManager::hold(std::shared_ptr<Tween> tween) {
    const detail::TweenHot* before = hot_.data();
    hot_.push_back(*tween->hot_);
    // Growth moved the records, which leaves the pointer of each tween already held dangling until
    // it is aimed at the new array.
    if (hot_.data() != before)
        for (size_t i = 0; i < active_.size(); ++i) active_[i]->hot_ = &hot_[i];
    try {
        active_.push_back(std::move(tween));
    } catch (...) {
        hot_.pop_back();  // the two lists stay side by side
        throw;
    }
    // Switched last: if either push fails, the tween goes on using its own record.
    active_.back()->hot_ = &hot_.back();
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    // Catches tweens stopped between updates, so they are let go before the walk.
    if (finished_) release();
    if (active_.empty()) return;
    updating_ = true;
    // Clears the flag even when an exception leaves the walk; otherwise later starts would keep
    // landing in pending_.
    struct End {
        TweenManager& m;
        ~End() { m.updating_ = false; }
    } end{*this};
    // Callbacks may start tweens (they wait in pending_) but nothing leaves active_ before
    // release() and hot_ does not grow, so the records stay where they are through the walk.
    detail::TweenHot* hot = hot_.data();
    const size_t n = hot_.size();
    for (size_t i = 0; i < n; ++i) {
        // Read at each step, so a tween stopped or paused by an earlier tween's callback is
        // skipped in this same walk.
        if (hot[i].state != TweenState::Running) continue;
        double step;
        switch (Tween::tick(hot[i], deltaTime, unscaledDeltaTime, step)) {
            case Tween::Tick::Done: break;
            case Tween::Tick::Slow: active_[i]->tickSlow(step); break;
            case Tween::Tick::TargetGone: active_[i]->Finish(false); break;
        }
    }
    updating_ = false;
    // Tweens started during the walk join after it and get their first advance in the next Update.
    if (!pending_.empty()) {
        // hold() may start no further tween, so the list does not change under the loop.
        for (auto& t : pending_) hold(std::move(t));
        pending_.clear();
    }
    if (finished_) release();
}

// Compacts both lists in one pass: j is where the next kept tween goes. With running, finished,
// running, the third moves to index 1 and both lists shrink to 2. The state decides, not the flag,
// so a tween restarted by its completion callback stays.
void TweenManager::release() {
    finished_ = false;
    // Stable, so tweens keep advancing in the order they were started.
    size_t j = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        std::shared_ptr<Tween>& t = active_[i];
        if (hot_[i].state != TweenState::Finished) {
            if (i != j) {
                active_[j] = std::move(t);
                hot_[j] = hot_[i];
                active_[j]->hot_ = &hot_[j];
            }
            ++j;
            continue;
        }
        // The tween takes its record back: a holder may still read its state and timeline.
        t->own_ = hot_[i];
        t->hot_ = &t->own_;
        t->manager_ = nullptr;
        const int slot = t->poolSlot_;
        // Transform tweens with a pool always return to it; value tweens do so only while recycle_
        // is set.
        const bool recycle = slot >= 0 && (slot == kTransformPool || recycle_);
        if (recycle) {
            // The record must be back in the tween by now, because Reset writes through hot_.
            // Marking it inPool_ makes Start throw for a holder that kept it.
            t->Reset();
            t->inPool_ = true;
            pools_[static_cast<size_t>(slot)].push_back(std::move(t));
        } else {
            t.reset();
        }
    }
    active_.resize(j);
    hot_.resize(j);
}

std::shared_ptr<Tween> TweenManager::takePooled(int slot) {
    auto& pool = pools_[static_cast<size_t>(slot)];
    if (pool.empty()) return nullptr;
    std::shared_ptr<Tween> t = std::move(pool.back());
    pool.pop_back();
    t->inPool_ = false;
    return t;
}

std::shared_ptr<TransformTween> TweenManager::TakeTransformTween() {
    if (std::shared_ptr<Tween> t = takePooled(kTransformPool)) return std::static_pointer_cast<TransformTween>(std::move(t));
    auto t = std::make_shared<TransformTween>();
    // Weak, so that a tween does not keep its manager alive. Reset leaves it alone, so a recycled
    // tween still starts on this manager.
    t->home_ = weak_from_this();
    t->poolSlot_ = kTransformPool;
    return t;
}

size_t TweenManager::pooledCount() const {
    size_t n = 0;
    for (const auto& p : pools_) n += p.size();
    return n;
}

// A pooled tween that someone still holds survives this but stays marked inPool_, so starting it
// still throws.
void TweenManager::ClearPools() {
    for (auto& p : pools_) p.clear();
}

namespace {

// Ended tweens remain in the lists until release(), so lookups have to filter them out.
bool live(const Tween& t) { return t.state() == TweenState::Running || t.state() == TweenState::Paused; }

}  // namespace

size_t TweenManager::runningCount() const {
    size_t n = 0;
    for (const auto& t : active_) n += live(*t);
    for (const auto& t : pending_) n += live(*t);
    return n;
}

std::vector<std::shared_ptr<Tween>> TweenManager::AllTweens() const {
    std::vector<std::shared_ptr<Tween>> out;
    for (const auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (live(*t)) out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<Tween>> TweenManager::TweensOf(const void* target) const {
    std::vector<std::shared_ptr<Tween>> out;
    // Tweens without a target report nullptr, and a null query would match them all.
    if (target == nullptr) return out;
    for (const auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (live(*t) && t->target() == target) out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<Tween>> TweenManager::TweensWithContext(const void* context) const {
    std::vector<std::shared_ptr<Tween>> out;
    if (context == nullptr) return out;
    for (const auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (live(*t) && t->context() == context) out.push_back(t);
    return out;
}

bool TweenManager::IsTweening(const void* target) const {
    if (target == nullptr) return false;
    for (const auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (live(*t) && t->target() == target) return true;
    return false;
}

template <class F>
int TweenManager::stopWhere(F&& match, bool complete) {
    // Stopping runs callbacks, which may start or stop tweens: work on a snapshot.
    std::vector<std::shared_ptr<Tween>> hits;
    for (const auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (live(*t) && match(*t)) hits.push_back(t);
    int stopped = 0;
    for (const auto& t : hits) {
        // An earlier Stop may have ended this one through a callback; it is then neither stopped
        // again nor counted.
        if (!live(*t)) continue;
        t->Stop(complete);
        ++stopped;
    }
    // Tweens first started by those callbacks are not in the snapshot and play on: completing A
    // whose follow-up B was idle returns 1 and leaves B running.
    return stopped;
}

int TweenManager::StopAll(bool complete) {
    return stopWhere([](const Tween&) { return true; }, complete);
}

int TweenManager::StopTweensOf(const void* target, bool complete) {
    if (target == nullptr) return 0;
    return stopWhere([target](const Tween& t) { return t.target() == target; }, complete);
}

int TweenManager::StopTweensWithContext(const void* context, bool complete) {
    // A tween's context is null until set, so a null argument would otherwise stop every tween
    // without one.
    if (context == nullptr) return 0;
    return stopWhere([context](const Tween& t) { return t.context() == context; }, complete);
}

}  // namespace platform::tween
