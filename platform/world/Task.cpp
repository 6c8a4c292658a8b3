/*
 * Resumes, stops and frees started tasks and gives the awaiters their clocks, which read 0 without
 * a World. A task's frames are destroyed once its root coroutine ends or a stop takes effect.
 */
#include "platform/world/Task.h"

#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {
namespace detail {

void TaskState::destroyFrames() {
    // Destroying the root frame destroys the awaiter of a nested task, and with it that task.
    if (root) {
        // Both handles are cleared first, so a local's destructor that reaches this state again
        // finds no frame to destroy twice.
        std::coroutine_handle<> r = root;
        root = {};
        leaf = {};
        r.destroy();
    }
    other.reset();
}

long long CurrentFrame() {
    World* w = World::Current();
    return w ? w->loop().frameCount : 0;
}

double CurrentGameTime() {
    World* w = World::Current();
    return w ? w->loop().time : 0;
}

double CurrentRealTime() {
    World* w = World::Current();
    return w ? w->loop().realtime : 0;
}

void ResumeTask(TaskState& s) {
    if (s.done || !s.leaf) return;
    s.wait = TaskWait::None;
    s.other.reset();
    s.running = true;
    s.leaf.resume();
    s.running = false;
    auto root = Task::Handle::from_address(s.root.address());
    if (root.done()) {
        if (root.promise().error) LogCallbackException(s.owner, "task", root.promise().error);
        s.done = true;
        s.destroyFrames();
    } else if (s.stopRequested) {
        s.done = true;
        s.destroyFrames();
    }
}

void StopTask(TaskState& s) {
    if (s.done) return;
    // A coroutine cannot be destroyed while it executes; ResumeTask carries out the stop after
    // resume returns.
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    s.done = true;
    s.destroyFrames();
}

}  // namespace detail

void TaskHandle::Stop() {
    if (state_) detail::StopTask(*state_);
}

}  // namespace platform
