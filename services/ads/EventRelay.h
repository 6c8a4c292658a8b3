#pragma once
// Brings ad network events onto the main thread. Handlers schedule frame tasks and create ads,
// which only the main thread may do, so an event raised elsewhere is replayed at the start of the
// next frame (in the order events arrived); one raised on the main thread runs at once.
#include <functional>
#include <memory>
#include <thread>

namespace platform {
class MainThreadQueue;
class Object;
}  // namespace platform

namespace tavimoor {

class EventRelay {
public:
    // Main thread, before any event can arrive: remembers the thread and the World's queue.
    void Bind();
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Runs fn on the main thread while `owner` is alive; dropped once it has been destroyed.
    void Run(const std::weak_ptr<platform::Object>& owner, std::function<void()> fn) const;

private:
    std::thread::id mainThread_;
    std::shared_ptr<platform::MainThreadQueue> queue_;
};

}  // namespace tavimoor
