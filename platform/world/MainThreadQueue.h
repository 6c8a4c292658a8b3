#pragma once
// Hand-off from other threads to the main thread: any thread posts, the frame loop drains once per
// frame (after input, before the fixed steps). Work posted while a drain runs waits for the next
// frame, so a job that posts again cannot keep a frame from ending.
#include <atomic>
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
        count_.store(items_.size(), std::memory_order_release);
    }
    // Everything queued so far, oldest first; the queue is left empty. An empty queue is answered
    // without taking the lock or allocating (the frame loop asks every frame); a push racing with
    // that answer is taken by the next call.
    std::vector<T> TakeAll() {
        std::vector<T> taken;
        if (count_.load(std::memory_order_acquire) == 0) return taken;
        std::lock_guard lock(mutex_);
        taken.reserve(items_.size());
        for (T& item : items_) taken.push_back(std::move(item));
        items_.clear();
        count_.store(0, std::memory_order_release);
        return taken;
    }
    // Whether anything may be queued (a racing push may be missed, as by TakeAll).
    bool maybeNonEmpty() const { return count_.load(std::memory_order_acquire) != 0; }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
        count_.store(0, std::memory_order_release);
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
    std::atomic<size_t> count_{0};
};

class MainThreadQueue {
public:
    // From any thread.
    void Post(std::function<void()> job);
    // Main thread: runs every job posted before the call; an exception escaping a job is logged at
    // level Exception and the remaining jobs still run. Returns the number of jobs run.
    size_t Drain() { return jobs_.maybeNonEmpty() ? drain() : 0; }
    size_t pending() const { return jobs_.size(); }
    // Drops everything queued and refuses later posts (the World is going away).
    void Close();

private:
    size_t drain();

    LockedQueue<std::function<void()>> jobs_;
    std::mutex closeMutex_;
    bool closed_ = false;
};

}  // namespace platform
