/*
 * Drains the list in one step, then calls the callbacks one by one, each in its own try block.
 */
#include "services/ads/DueCallbacks.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"

namespace tavimoor {

void CallDueCallbacks(DueCallbackList& list, std::string_view owner) {
    if (list.size() == 0) return;
    for (EarnedRewardCallback& callback : list.TakeAll()) {
        // Calling an empty std::function would throw bad_function_call.
        if (!callback) continue;
        try {
            callback();
        } catch (const std::exception& e) {
            platform::Log::Exception(e.what(), std::string(owner) + " reward callback");
        } catch (...) {
            platform::Log::Exception("unknown exception", std::string(owner) + " reward callback");
        }
    }
}

}  // namespace tavimoor
