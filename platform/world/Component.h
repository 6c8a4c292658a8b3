#pragma once
// Components: the units of behaviour attached to a GameObject.
//
// Life cycle (all on the main thread; an exception escaping any of these is logged at level
// Exception and the loop goes on):
//   Awake       once, when the component first is in an active object of the World: inside
//               AddComponent when the object is active, else when the object first becomes active;
//               for instantiated templates after every field of the tree has been set;
//   OnEnable    each time it becomes enabled in an active object (right after Awake the first time);
//   Start       once, before its first frame callback: at the start of the next frame after it was
//               enabled (or before the Update phase, when it was enabled during the fixed steps);
//   FixedUpdate / Update / LateUpdate   every fixed step / frame, for components that opted in;
//   OnApplicationFocus(bool)            on focus changes, for every enabled component;
//   OnDisable   when it stops being enabled in an active object (also before OnDestroy);
//   OnDestroy   when it (or its object) is destroyed, if it was ever awoken.
//
// Per-frame cost does not grow with components that have no per-frame work: a component is called
// every frame only after it opted in with SetWantsUpdate / SetWantsFixedUpdate / SetWantsLateUpdate
// (typically in its constructor or Awake). The World keeps one call list per phase holding only the
// started, enabled components that want that phase.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/world/Task.h"

namespace platform {
namespace detail {
struct Lifecycle;
}

class GameObject;
class Transform;
class World;
class CloneMap;

// Logs an exception that escaped `callback` of c (a life-cycle call, a task, an input handler),
// at level Exception, naming the component's kind and object; the caller goes on.
void LogCallbackException(const Component* c, const char* callback, std::exception_ptr error);

enum class FramePhase : int { Update = 0, FixedUpdate = 1, LateUpdate = 2 };
// How many per-component call lists the frame keeps (one per FramePhase).
inline constexpr int kFramePhaseCount = 3;

class Component : public Object {
public:
    ~Component() override;

    // The owning object; nullptr once that object no longer exists.
    GameObject* gameObject() const { return gameObject_; }
    // The owning object's transform; throws std::logic_error when the object is gone.
    Transform& transform() const;
    virtual std::string_view typeName() const { return "Component"; }

    // Enabled in an active object of the World (OnEnable has run, OnDisable has not).
    bool isActiveAndEnabled() const { return enabledInWorld_; }
    bool started() const { return started_; }

    // Starts a frame task owned by this component (see Task.h); runs it up to its first suspension.
    // Tasks are not started on a destroyed component (the handle is done).
    TaskHandle StartTask(Task task);
    void StopAllTasks();
    // Calls fn once after `seconds` of game time (at the task phase of that frame).
    void Invoke(std::function<void()> fn, double seconds);
    // Cancels every pending Invoke of this component (other tasks keep running).
    void CancelInvoke();
    bool IsInvoking() const;

    bool wantsPhase(FramePhase p) const { return wants_[static_cast<int>(p)]; }

    // A copy of this component for Instantiate(GameObject); nullptr (the default) when the type
    // cannot be copied: the clone then lacks it and a warning says so. A copyable type answers
    //     return std::make_shared<MyType>(*this);
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }
    // Called on each copy once the whole tree is cloned: point references into the original tree
    // at their copies (references to anything outside that tree stay as they are).
    virtual void RemapReferences(const CloneMap& map) {}

protected:
    Component();
    // Copies the per-frame opt-ins and nothing of the life cycle, the owner or the tasks.
    Component(const Component& other);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    void SetWantsUpdate(bool on) { setWants(FramePhase::Update, on); }
    void SetWantsFixedUpdate(bool on) { setWants(FramePhase::FixedUpdate, on); }
    void SetWantsLateUpdate(bool on) { setWants(FramePhase::LateUpdate, on); }

    // Behaviours answer their own flag; plain components are always enabled.
    virtual bool selfEnabled() const { return true; }

private:
    friend class World;
    friend struct detail::Lifecycle;
    friend class GameObject;
    friend class Behaviour;
    friend class CallList;

    void setWants(FramePhase p, bool on);

    GameObject* gameObject_ = nullptr;
    bool awakened_ = false;
    bool enabledInWorld_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool wants_[kFramePhaseCount] = {false, false, false};
    int32_t slot_[kFramePhaseCount] = {-1, -1, -1};
    std::vector<std::shared_ptr<detail::TaskState>> tasks_;
};

}  // namespace platform
