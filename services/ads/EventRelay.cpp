/*
 * Wraps each event in a liveness check, then runs it at once or posts it to the queue Bind took
 * from the World.
 */
#include "services/ads/EventRelay.h"

#include "platform/core/Object.h"
#include "platform/world/MainThreadQueue.h"
#include "platform/world/World.h"

namespace tavimoor {

void EventRelay::Bind() {
    mainThread_ = std::this_thread::get_id();
    queue_ = platform::World::Get().mainThreadQueueShared();
}

void EventRelay::Run(const std::weak_ptr<platform::Object>& owner, std::function<void()> fn) const {
    auto guarded = [owner, fn = std::move(fn)] {
        // Checked when the task runs, not when it is posted; the shared pointer holds the owner
        // until fn returns.
        std::shared_ptr<platform::Object> alive = owner.lock();
        if (platform::IsAlive(alive.get())) fn();
    };
    if (OnMainThread() || !queue_) {
        guarded();
    } else {
        queue_->Post(std::move(guarded));
    }
}

}  // namespace tavimoor
