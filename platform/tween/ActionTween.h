#pragma once
// Timed action tasks: a tween that calls a function instead of setting a value. The action gets
// the eased progress (0 to 1; loops, delay and time scales apply as for any tween) every frame the
// tween advances. Bound to an owner object, it stops (without completing) once the owner is
// destroyed; an exception that escapes the action is logged and the task goes on.
//
//     RunAfter(2.0f, [] { ShowHint(); });                          // once, after 2 s of game time
//     RunFor(0.5f, [&](float p) { bar.fill = p; })->SetEase(...); // every frame for 0.5 s
#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenTarget.h"

namespace platform::tween {

class ActionTween final : public Tween {
public:
    using Action = std::function<void(float progress)>;

    ActionTween() = default;
    ActionTween& Init(Action action, float duration);
    // The object whose destruction ends the task (std::invalid_argument for a destroyed one).
    ActionTween& SetOwner(Object& owner);
    const void* target() const override { return owner_; }

protected:
    void Reset() override;
    bool Begin() override;
    bool Apply(float fraction) override;

private:
    Action action_;
    detail::Life life_;
    const Object* owner_ = nullptr;
};

// Started tasks on the current World's manager. RunAfter calls fn once, `seconds`
// after now; RunFor calls fn(progress) every frame for `seconds`.
std::shared_ptr<ActionTween> RunAfter(float seconds, std::function<void()> fn, Object* owner = nullptr);
std::shared_ptr<ActionTween> RunFor(float seconds, ActionTween::Action fn, Object* owner = nullptr);

}  // namespace platform::tween
