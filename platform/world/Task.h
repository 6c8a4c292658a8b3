#pragma once
// Frame tasks: C++20 coroutines run by the frame loop on the main thread.
//
//   Task Blink(Image* img) {
//       for (;;) { img->visible = !img->visible; co_await Seconds{0.5}; }
//   }
//   component->StartTask(Blink(img));
//
// A Task is lazy: nothing runs until a component starts it (Component::StartTask), which runs the
// body at once up to its first suspension. Inside a task:
//   co_await NextFrame{}        resumes in the task phase of the next frame;
//   co_await Seconds{t}         resumes at the first task phase at which game time (scaled) has
//                               advanced by t;
//   co_await RealSeconds{t}     the same in real time (time scale ignored);
//   co_await SomeTask(...)      runs another task inside this one and resumes when it ends; an
//                               exception it throws arrives here;
//   co_await handle             waits for an independently started task (TaskHandle) to end.
// Every wait lasts at least until the next frame, so a loop of waits can never spin in one frame.
// A task is owned by the component that started it and is destroyed with it (or by StopAllTasks /
// TaskHandle::Stop): its frame, and the frames of the tasks it awaits, are destroyed with their
// locals. An exception that escapes a started task is logged at level Exception; the loop goes on.
#include <coroutine>
#include <exception>
#include <memory>

namespace platform {

class Component;
class Task;

namespace detail {

enum class TaskWait { None, Frame, GameTime, RealTime, Other };

// The run state of one started task (the root coroutine and whatever it currently awaits).
struct TaskState {
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine of the chain
    TaskWait wait = TaskWait::None;
    long long frame = 0;  // frame in which the wait began
    double until = 0;
    std::shared_ptr<TaskState> other;
    Component* owner = nullptr;
    bool isInvoke = false;
    bool running = false;
    bool stopRequested = false;
    bool done = false;

    void destroyFrames();
    ~TaskState() { destroyFrames(); }
};

// Current frame number and clocks of the running World, for the awaiters.
long long CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();

}  // namespace detail

struct NextFrame {};
struct Seconds {
    double seconds = 0;
};
struct RealSeconds {
    double seconds = 0;
};

// A handle to a started task. Copyable; a default handle counts as done.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState> s) : state_(std::move(s)) {}

    bool isDone() const { return !state_ || state_->done; }
    // Stops the task now (or, when called from inside the task itself, at its next suspension).
    void Stop();
    const std::shared_ptr<detail::TaskState>& state() const { return state_; }

private:
    std::shared_ptr<detail::TaskState> state_;
};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::TaskState* state = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                promise_type& p = h.promise();
                if (p.continuation) {
                    if (p.state) p.state->leaf = p.continuation;
                    return p.continuation;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Task() {
        if (h_) h_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // Awaiting a task runs it nested in the awaiting one.
    struct Awaiter {
        Handle child;
        ~Awaiter() {
            if (child) child.destroy();
        }
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            promise_type& c = child.promise();
            c.state = parent.promise().state;
            c.continuation = parent;
            if (c.state) c.state->leaf = child;
            return child;
        }
        void await_resume() {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    Awaiter operator co_await() && { return Awaiter{release()}; }

private:
    explicit Task(Handle h) : h_(h) {}
    Handle h_;
};

namespace detail {

struct WaitAwaiter {
    TaskWait kind;
    double until = 0;
    std::shared_ptr<TaskState> other;

    bool await_ready() const noexcept { return kind == TaskWait::Other && (!other || other->done); }
    void await_suspend(Task::Handle h) noexcept {
        TaskState* s = h.promise().state;
        if (!s) return;
        s->leaf = h;
        s->wait = kind;
        s->frame = CurrentFrame();
        s->until = until;
        s->other = other;
    }
    void await_resume() noexcept {}
};

}  // namespace detail

inline detail::WaitAwaiter operator co_await(NextFrame) { return {detail::TaskWait::Frame, 0, nullptr}; }
inline detail::WaitAwaiter operator co_await(Seconds s) {
    return {detail::TaskWait::GameTime, detail::CurrentGameTime() + s.seconds, nullptr};
}
inline detail::WaitAwaiter operator co_await(RealSeconds s) {
    return {detail::TaskWait::RealTime, detail::CurrentRealTime() + s.seconds, nullptr};
}
inline detail::WaitAwaiter operator co_await(const TaskHandle& h) {
    return {detail::TaskWait::Other, 0, h.state()};
}

}  // namespace platform
