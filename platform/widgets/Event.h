#pragma once
// A widget event (a button's click, a toggle's change, ...): listeners are added and removed at
// run time and called in the order they were added. A listener may add or remove listeners while
// the event runs (the change takes effect with the next Invoke). An exception escaping a listener
// is logged at level Exception and the remaining listeners still run. Copies of a widget (clones)
// start without listeners: listeners belong to whoever added them.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
void LogListenerException(std::exception_ptr error);
}

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        const int id = ++nextId_;
        listeners_.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(int id) { std::erase_if(listeners_, [id](const auto& e) { return e.first == id; }); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        if (listeners_.empty()) return;
        const auto snapshot = listeners_;
        for (const auto& [id, fn] : snapshot) {
            if (!fn) continue;
            try {
                fn(args...);
            } catch (...) {
                detail::LogListenerException(std::current_exception());
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 0;
};

}  // namespace platform
