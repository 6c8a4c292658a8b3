/*
 * Runs a component's tasks and passes enabling, phase opt-ins and task stopping on to
 * detail::Lifecycle. A started task is one TaskState shared by the component's tasks_, the loop's
 * list and the returned handle. Invoke takes the same path as any task and only adds the isInvoke
 * mark, by which IsInvoking tells it from the others.
 */
#include "platform/world/Component.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

namespace {

// fn is a by-value parameter, so the coroutine keeps its own callable alive across the wait.
Task invokeAfter(std::function<void()> fn, double seconds) {
    co_await Seconds{seconds};
    fn();
}

}  // namespace

Component::Component() = default;

Component::Component(const Component& other) : Object(other) {
    for (int p = 0; p < kFramePhaseCount; ++p) wants_[p] = other.wants_[p];
}

Component::~Component() {
    // The frame loop never holds a component that is still registered: unregistering happens on
    // disable and destroy, which precede the last release.
    for (const auto& s : tasks_) detail::StopTask(*s);
}

Transform& Component::transform() const {
    if (gameObject_ == nullptr) throw std::logic_error("transform: the component's object no longer exists");
    return gameObject_->transform();
}

void Component::setWants(FramePhase p, bool on) { detail::Lifecycle::SetWants(this, p, on); }

TaskHandle Component::StartTask(Task task) {
    if (destroyed() || gameObject_ == nullptr) {
        Log::Warning("StartTask: the component is destroyed; the task is not started");
        return {};
    }
    Task::Handle h = task.release();
    if (!h) return {};
    detail::WorldLoop& loop = detail::Loop();
    auto s = std::make_shared<detail::TaskState>();
    s->root = h;
    s->leaf = h;
    s->owner = this;
    h.promise().state = s.get();
    // Finished tasks are dropped only here, at the next start, so tasks_ can hold done ones in
    // between; IsInvoking tests done for that reason.
    std::erase_if(tasks_, [](const auto& t) { return t->done; });
    tasks_.push_back(s);
    loop.tasks.push_back(s);
    // The body runs inside this call up to its first suspension, so the owner, the promise's state
    // and both lists must be in place before it.
    detail::ResumeTask(*s);
    return TaskHandle(s);
}

void Component::StopAllTasks() { detail::Lifecycle::StopTasks(this, false); }

void Component::Invoke(std::function<void()> fn, double seconds) {
    if (!fn) return;
    TaskHandle h = StartTask(invokeAfter(std::move(fn), seconds));
    if (h.state()) h.state()->isInvoke = true;
}

void Component::CancelInvoke() { detail::Lifecycle::StopTasks(this, true); }

bool Component::IsInvoking() const {
    for (const auto& s : tasks_)
        if (s->isInvoke && !s->done) return true;
    return false;
}

void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the life-cycle call, so selfEnabled() already gives the new value during it.
    enabled_ = on;
    if (destroyed()) return;
    if (on) detail::Lifecycle::EnableComponent(this);
    else detail::Lifecycle::DisableComponent(this);
}

}  // namespace platform
