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
        .run = [](World&) {
            TweenManager& manager = TweenManager::Instance();
            manager.Update(Time::deltaTime(), Time::unscaledDeltaTime());
            if (manager.idle()) manager.DozeInRun();
        },
        .needs = RunContext::SlotIdOf<TweenManagerSlot>(),
    });
}

}  // namespace platform::tween
