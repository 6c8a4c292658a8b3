#include "platform/tween/register_tween.h"

#include "platform/core/RunContext.h"

#include "platform/tween/TweenManager.h"
#include "platform/world/FrameStage.h"
#include "platform/world/Time.h"

namespace platform::tween {

void RegisterTweenKinds() {
    // After LateUpdate, so tween values set in a frame are in place for drawing and the next Update.
    FrameStages::Register({
        .name = "Tweens",
        .order = frame_order::kLateUpdate + 20,
        .run = [](World&) { TweenManager::Instance().Update(Time::deltaTime(), Time::unscaledDeltaTime()); },
        .needs = RunContext::SlotIdOf<TweenManagerSlot>(),
        .due = [](World&) { return !TweenManager::Instance().idle(); },
    });
}

}  // namespace platform::tween
