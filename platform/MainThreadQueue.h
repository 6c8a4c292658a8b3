#pragma once
// Hand-off from other threads to the main thread: any thread posts, the frame loop drains once per
// frame (after input, before the fixed steps). Work posted while a drain runs waits for the next
// frame, so a job that posts again cannot keep a frame from ending.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// A locked FIFO of values; the building block for queues that carry data instead of jobs.
template <class T>
class LockedQueue {
public:
    void Push(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    // Everything queued so far, oldest first; the queue is left empty.
    std::vector<T> TakeAll() {
        std::deque<T> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(items_);
        }
        return std::vector<T>(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

class MainThreadQueue {
public:
    // From any thread.
    void Post(std::function<void()> job);
    // Main thread: runs every job posted before the call; an exception escaping a job is logged at
    // level Exception and the remaining jobs still run. Returns the number of jobs run.
    size_t Drain();
    size_t pending() const { return jobs_.size(); }
    // Drops everything queued and refuses later posts (the World is going away).
    void Close();

private:
    LockedQueue<std::function<void()>> jobs_;
    std::mutex closeMutex_;
    bool closed_ = false;
};

}  // namespace platform
