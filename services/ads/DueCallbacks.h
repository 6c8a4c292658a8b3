#pragma once
// The reward hand-off of the ad components: a waiting script callback becomes due when its ad
// reports the reward, and due callbacks run once, in order, in the component's next frame.
#include <functional>
#include <string_view>

#include "platform/world/MainThreadQueue.h"

namespace tavimoor {

using EarnedRewardCallback = std::function<void()>;
using DueCallbackList = platform::LockedQueue<EarnedRewardCallback>;

// Takes every due callback out of the list and calls each once. A callback that throws is logged
// at level Exception (naming `owner`) and the others still run; none is called again.
void CallDueCallbacks(DueCallbackList& list, std::string_view owner);

}  // namespace tavimoor
