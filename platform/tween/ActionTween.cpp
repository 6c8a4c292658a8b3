/*
 * Runs a function as a tween, tied if wanted to an owner's life. Begin and Apply both ask life_
 * and return false once the owner is gone, which ends the task. RunAfter and RunFor build such a
 * tween, bind the owner and start it last.
 */
#include "platform/tween/ActionTween.h"

#include <stdexcept>

#include "platform/core/Log.h"

namespace platform::tween {

ActionTween& ActionTween::Init(Action action, float duration) {
    action_ = std::move(action);
    SetDuration(duration);
    return *this;
}

ActionTween& ActionTween::SetOwner(Object& owner) {
    if (owner.destroyed()) throw std::invalid_argument("task owner \"" + owner.name() + "\" is destroyed");
    life_ = detail::Life(SharedOf(owner));
    owner_ = &owner;
    return *this;
}

void ActionTween::Reset() {
    Tween::Reset();
    action_ = nullptr;
    life_ = detail::Life();
    // Later checks only compare owner_ with null and never follow it, since it may outlive the
    // object.
    owner_ = nullptr;
}

bool ActionTween::Begin() { return owner_ == nullptr || life_.alive(); }

bool ActionTween::Apply(float fraction) {
    if (owner_ != nullptr && !life_.alive()) return false;
    if (!action_) return true;
    try {
        action_(fraction);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), "Tween.Action");
    } catch (...) {
        Log::Exception("unknown exception", "Tween.Action");
    }
    // An exception or an empty action still counts as success.
    return true;
}

std::shared_ptr<ActionTween> RunAfter(float seconds, std::function<void()> fn, Object* owner) {
    auto t = std::make_shared<ActionTween>();
    // With no action and no duration, the delay does all the waiting and fn runs from the
    // completion callback.
    t->Init(nullptr, 0).SetDelay(seconds);
    if (owner) t->SetOwner(*owner);
    if (fn) t->SetOnComplete([fn = std::move(fn)](Tween&) { fn(); });
    t->Start();
    return t;
}

std::shared_ptr<ActionTween> RunFor(float seconds, ActionTween::Action fn, Object* owner) {
    auto t = std::make_shared<ActionTween>();
    t->Init(std::move(fn), seconds);
    if (owner) t->SetOwner(*owner);
    t->Start();
    return t;
}

}  // namespace platform::tween
