/*
 * Queues jobs from any thread and runs them in posting order on the draining thread.
 */
#include "platform/world/MainThreadQueue.h"

#include <exception>

#include "platform/core/Log.h"

namespace platform {

void MainThreadQueue::Post(std::function<void()> job) {
    // Held across both the check and the push, so no job can slip in after Close() has cleared the
    // queue.
    std::lock_guard lock(closeMutex_);
    if (closed_ || !job) return;
    jobs_.Push(std::move(job));
}

size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> jobs = jobs_.TakeAll();
    for (auto& job : jobs) {
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(e.what(), "MainThreadQueue job");
        } catch (...) {
            Log::Exception("unknown exception", "MainThreadQueue job");
        }
    }
    return jobs.size();
}

void MainThreadQueue::Close() {
    std::lock_guard lock(closeMutex_);
    closed_ = true;
    jobs_.Clear();
}

}  // namespace platform
