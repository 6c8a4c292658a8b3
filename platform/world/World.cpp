/*
 * Runs a world of objects: it moves them through their callbacks, advances the clocks and drives
 * one frame from start to end. Enabling a component leads to Awake, OnEnable and a queued Start,
 * and the per-phase call lists take it up once Start has run. Destruction goes the other way:
 * callbacks, then marking, then unlinking, with the memory parked in a graveyard until the frame
 * ends. Callbacks may change the hierarchy at almost any point, so loops walk copies and test
 * state again after each call. Stages registered by subsystems are kept process-wide and slotted
 * into the gaps between the frame's phases.
 */
#include "platform/world/World.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Profiler.h"
#include "platform/core/RunContext.h"
#include "platform/io/DataDirs.h"
#include "platform/world/FrameStage.h"
#include "platform/world/Transform.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

namespace {

// Set by the constructor and cleared as the destructor's last step, so objects and subsystems can
// still reach the World while it is being torn down.
World* current = nullptr;

// Fixed steps are counted from the total game time; the tolerance keeps sums such as 0.7 (stored as
// 0.69999...) from losing a step.
constexpr double kStepTolerance = 1e-6;
// Pacing rate used when targetFrameRate is zero or negative.
constexpr int kDefaultFrameRate = 30;

// The game time at which fixed step `n` (counted from 1) is due.
inline double fixedStepDue(int64_t n, double step) { return (static_cast<double>(n) - kStepTolerance) * step; }

}  // namespace

// ---- CallList -----------------------------------------------------------------------------------

void CallList::add(Component* c) {
    // The component stores its own position in the list for each phase, -1 meaning absent. That
    // makes a repeated add harmless and lets remove find the entry without a search.
    int32_t& slot = c->slot_[phase_];
    if (slot >= 0) return;
    slot = static_cast<int32_t>(items_.size());
    items_.push_back(c);
}

void CallList::remove(Component* c) {
    int32_t& slot = c->slot_[phase_];
    if (slot < 0) return;
    // Leaves a hole rather than erasing, so the positions stored in the other components stay
    // right and removal costs the same at any list length.
    items_[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    ++holes_;
    // Compacts once more than half the entries are holes: with 5 entries, 2 holes stay (4 > 5
    // fails) and the third triggers it (6 > 5). While depth_ is not zero the entries must keep
    // their places, so the holes wait for a later removal.
    if (depth_ == 0 && holes_ * 2 > items_.size()) compact();
}

// Closes the holes in place and keeps the order of the rest. j never passes i, so no entry is
// overwritten before it is read; each moved component must get its new position, or its next
// removal would clear another one's entry.
void CallList::compact() {
    size_t j = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (Component* c = items_[i]) {
            items_[j] = c;
            c->slot_[phase_] = static_cast<int32_t>(j);
            ++j;
        }
    }
    items_.resize(j);
    holes_ = 0;
}

// ---- life cycle ---------------------------------------------------------------------------------

void LogCallbackException(const Component* c, const char* callback, std::exception_ptr error) {
    // Builds a label such as Door.Start (object "Gate") from type name, callback and object name.
    // A null component gives "?", and the object part is left out when the component has no
    // object.
    std::string where = c ? std::string(c->typeName()) : std::string("?");
    where += '.';
    where += callback;
    if (c && c->gameObject()) where += " (object \"" + c->gameObject()->name() + "\")";
    // An exception_ptr can't be inspected directly; rethrowing it is the way to get at the
    // message. The second handler takes whatever is not derived from std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), where);
    } catch (...) {
        Log::Exception("unknown exception", where);
    }
}

namespace detail {

// Throws std::logic_error when no World exists, so code that may run without one tests
// World::Current() first.
WorldLoop& Loop() { return World::Get().loop(); }

bool Lifecycle::IsTransform(const Component* c) {
    return c->gameObject_ != nullptr && c->gameObject_->transform_ == c;
}

// Gives the object ownership of a fresh component. All refusals come before the first change, so a
// throw leaves both sides as they were. On an active object Awake and OnEnable run before this
// returns; on an inactive one they wait for ActivateTree.
void Lifecycle::Attach(GameObject* go, std::shared_ptr<Component> c) {
    if (!c) throw std::invalid_argument("AddComponent: null component");
    if (c->gameObject_ != nullptr || c->destroyed())
        throw std::logic_error("AddComponent: the component already belongs to an object");
    if (go->destroyed()) throw std::logic_error("AddComponent: the object \"" + go->name() + "\" is destroyed");
    c->gameObject_ = go;
    c->setName(go->name());
    // Taken before the move below empties c.
    Component* raw = c.get();
    go->components_.push_back(std::move(c));
    if (go->activeInHierarchy()) EnableComponent(raw);
}

// Brings a component as far along its life as its state allows, and may be called again at any
// time: each step is guarded by its own flag. Awake depends on the object being active, not on the
// component's own enabled switch, which is tested after it.
void Lifecycle::EnableComponent(Component* c) {
    GameObject* go = c->gameObject_;
    if (go == nullptr || c->destroyed() || IsTransform(c) || !go->activeInHierarchy()) return;
    if (!c->awakened_) {
        // Set before the call, so that activation triggered from inside Awake can't run Awake a
        // second time.
        c->awakened_ = true;
        GuardedCall(c, "Awake", [c] { c->Awake(); });
        // Awake may have destroyed the component or switched its object off; OnEnable must not
        // follow then.
        if (c->destroyed() || !go->activeInHierarchy()) return;
    }
    if (!c->selfEnabled() || c->enabledInWorld_) return;
    // Set before OnEnable so that a nested enable stops at the test above, and a disable from
    // inside OnEnable is seen and gets its OnDisable.
    c->enabledInWorld_ = true;
    GuardedCall(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->enabledInWorld_ || c->destroyed()) return;
    // A component that was started earlier rejoins the call lists at once. A new one waits in the
    // queue, because it must not get Update before Start; startQueued_ keeps it from being queued
    // twice when it is switched off and on before the pass.
    if (c->started_) {
        RegisterPhases(c);
    } else if (!c->startQueued_) {
        c->startQueued_ = true;
        // The queue shares ownership, so the entry stays valid even if the component is destroyed
        // before its turn.
        Loop().startQueue.push_back(std::static_pointer_cast<Component>(c->shared_from_this()));
    }
}

// Does nothing unless OnEnable was reached, which keeps the two callbacks paired. An entry in the
// start queue is left there; RunStarts skips it if the component is still disabled by then.
void Lifecycle::DisableComponent(Component* c) {
    if (!c->enabledInWorld_) return;
    c->enabledInWorld_ = false;
    UnregisterPhases(c);
    GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
}

void Lifecycle::RegisterPhases(Component* c) {
    WorldLoop& loop = Loop();
    for (int p = 0; p < kFramePhaseCount; ++p)
        if (c->wants_[p]) loop.lists[p].add(c);
}

void Lifecycle::UnregisterPhases(Component* c) {
    // With no registration there is nothing to undo, and returning here avoids Loop(), which
    // throws without a World.
    if (std::all_of(std::begin(c->slot_), std::end(c->slot_), [](int32_t slot) { return slot < 0; })) return;
    WorldLoop& loop = Loop();
    for (int p = 0; p < kFramePhaseCount; ++p) loop.lists[p].remove(c);
}

// Records whether the component wants a phase. The call list changes right away only for one that
// is enabled and started; otherwise RegisterPhases reads the flag later.
void Lifecycle::SetWants(Component* c, FramePhase phase, bool on) {
    const int p = static_cast<int>(phase);
    c->wants_[p] = on;
    if (!c->enabledInWorld_ || !c->started_) return;
    CallList& list = Loop().lists[p];
    if (on) list.add(c);
    else list.remove(c);
}

// Enables a subtree, parents before children. Each callback may deactivate the object, move a
// component away or reparent a child, so the conditions are tested again before every step rather
// than once at the top.
void Lifecycle::ActivateTree(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    const auto components = go->components_;  // callbacks may add components
    for (const auto& c : components) {
        if (!go->activeInHierarchy()) return;
        if (c->gameObject_ == go) EnableComponent(c.get());
    }
    // Copied after the component callbacks, so children they created are included.
    const auto children = go->transform_->children_;
    for (const auto& child : children)
        if (child->activeSelf_ && child->transform_->parent_ == go->transform_) ActivateTree(child.get());
}

// Disables a subtree, parents first. Children with activeSelf_ off are skipped with all below
// them, since nothing there can be enabled.
void Lifecycle::DeactivateTree(GameObject* go) {
    const auto components = go->components_;
    for (const auto& c : components) DisableComponent(c.get());
    const auto children = go->transform_->children_;
    for (const auto& child : children)
        if (child->activeSelf_) DeactivateTree(child.get());
}

// An inactive object ends the walk for its whole subtree. The enabled flag is read just before
// each call, so a component disabled by an earlier callback gets no notice.
void Lifecycle::Focus(GameObject* go, bool focused) {
    if (!go->activeInHierarchy()) return;
    const auto components = go->components_;
    for (const auto& c : components) {
        Component* raw = c.get();
        if (raw->enabledInWorld_) GuardedCall(raw, "OnApplicationFocus", [raw, focused] { raw->OnApplicationFocus(focused); });
    }
    const auto children = go->transform_->children_;
    for (const auto& child : children) Focus(child.get(), focused);
}

void Lifecycle::RunStarts(WorldLoop& loop) {
    if (loop.startQueue.empty()) return;
    // Components enabled while this pass runs start in the next pass.
    std::vector<std::shared_ptr<Component>> queue;
    queue.swap(loop.startQueue);
    for (const auto& sp : queue) {
        Component* c = sp.get();
        // Cleared before the skip below: a component that is disabled now must be able to queue
        // again when it is next enabled.
        c->startQueued_ = false;
        if (c->destroyed() || !c->enabledInWorld_ || c->started_) continue;
        c->started_ = true;
        GuardedCall(c, "Start", [c] { c->Start(); });
        // Joining the call lists comes after Start, and only if Start did not disable or destroy
        // the component.
        if (c->enabledInWorld_ && !c->destroyed()) RegisterPhases(c);
    }
}

// Stops the component's tasks, or just those marked isInvoke. The loop uses a copy so that changes
// to tasks_ during a stop can't upset it; finished entries are dropped afterwards.
void Lifecycle::StopTasks(Component* c, bool invokesOnly) {
    auto tasks = c->tasks_;
    for (const auto& s : tasks)
        if (!invokesOnly || s->isInvoke) StopTask(*s);
    std::erase_if(c->tasks_, [](const auto& s) { return s->done; });
}

// The root list holds the owning pointer, and isRoot_ tells Detach to look there instead of in a
// parent.
void Lifecycle::AddRoot(std::shared_ptr<GameObject> go) {
    go->isRoot_ = true;
    Loop().roots.push_back(std::move(go));
}

// Unlinks the object from the root list or its parent and hands the owning pointer to the caller.
// Dropping that result may free the object and its subtree. It is null if the object was in
// neither list, or was a root and no World exists.
std::shared_ptr<GameObject> Lifecycle::Detach(GameObject* go) {
    std::shared_ptr<GameObject> owner;
    auto take = [&](std::vector<std::shared_ptr<GameObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [go](const auto& p) { return p.get() == go; });
        if (it != list.end()) {
            owner = std::move(*it);
            list.erase(it);
        }
    };
    if (go->isRoot_) {
        go->isRoot_ = false;
        go->dontDestroyOnLoad_ = false;
        if (World* w = World::Current()) take(w->loop().roots);
    } else if (Transform* parent = go->transform_->parent_) {
        take(parent->children_);
        go->transform_->parent_ = nullptr;
        // Called after the link is gone, so the parent sees its list without this child.
        parent->OnChildrenChanged();
    }
    return owner;
}

void Lifecycle::DestroyTreeCallbacks(GameObject* go) {
    // Every OnDisable of the tree first, then every OnDestroy, parents before children.
    auto disableAll = [](auto& self, GameObject* g) -> void {
        const auto components = g->components_;
        for (const auto& c : components) DisableComponent(c.get());
        const auto children = g->transform_->children_;
        for (const auto& child : children) self(self, child.get());
    };
    auto destroyAll = [](auto& self, GameObject* g) -> void {
        const auto components = g->components_;
        for (const auto& c : components) {
            Component* raw = c.get();
            if (raw->destroyed()) continue;
            // OnDestroy is kept for components whose Awake ran; one on an object that was never
            // active goes without it. Tasks are stopped afterwards, which also catches those
            // started by OnDestroy itself.
            if (raw->awakened_) GuardedCall(raw, "OnDestroy", [raw] { raw->OnDestroy(); });
            StopTasks(raw, false);
        }
        const auto children = g->transform_->children_;
        for (const auto& child : children) self(self, child.get());
    };
    disableAll(disableAll, go);
    destroyAll(destroyAll, go);
}

// Marks the whole subtree without running life-cycle callbacks. Tasks are stopped a second time
// because a later OnDestroy in the tree may have started one on a component already passed.
void Lifecycle::MarkTreeDestroyed(GameObject* go) {
    go->markDestroyed();
    for (const auto& c : go->components_) {
        StopTasks(c.get(), false);
        c->markDestroyed();
    }
    for (const auto& child : go->transform_->children_) MarkTreeDestroyed(child.get());
}

// Destroys by kind: an object with its subtree, a single component, or anything else, which is
// merely marked. Null and already destroyed input is ignored, so an object queued twice is
// destroyed once.
void Lifecycle::DestroyNow(Object* object) {
    if (object == nullptr || object->destroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyTreeCallbacks(go);
        if (go->destroyed()) return;  // a callback destroyed it already
        // Marked before detaching, so the parent's OnChildrenChanged already finds it destroyed.
        MarkTreeDestroyed(go);
        std::shared_ptr<GameObject> owner = Detach(go);
        // Parking the top object is enough: it still owns its children, so the whole subtree stays
        // in memory until the graveyard is cleared. Without a World it is released on return.
        if (owner && World::Current()) Loop().graveyard.push_back(std::move(owner));
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (IsTransform(c)) {
            Log::Error("Destroying the Transform of \"" + c->gameObject_->name() +
                       "\" is not permitted; destroy the GameObject instead.");
            return;
        }
        // OnDisable must come before OnDestroy, the same order as for a whole tree.
        DisableComponent(c);
        if (c->awakened_) GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
        StopTasks(c, false);
        c->markDestroyed();
        if (GameObject* go = c->gameObject_) {
            auto& list = go->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end()) {
                // The pointer moves to the graveyard first, as erasing the last owner would free a
                // component whose callback may still be on the call stack.
                if (World::Current()) Loop().graveyard.push_back(std::move(*it));
                list.erase(it);
            }
        }
        return;
    }
    object->markDestroyed();
}

// Destroys the given roots, except those kept across loads when sparingKept is set. Pass a copy of
// the World's root list, not the list itself: callbacks may add or detach roots and so invalidate
// the loop.
void Lifecycle::DestroyRoots(const std::vector<std::shared_ptr<GameObject>>& roots, bool sparingKept) {
    // Taking each root off the list as it goes would move the rest of the list every time: a
    // scene of n roots would cost n * n / 2 moves to unload. Until the pass below, the roots done
    // stay listed, marked destroyed (what lists the roots for scripts skips those).
    bool any = false;
    for (const auto& r : roots) {
        GameObject* go = r.get();
        if (go->destroyed() || (sparingKept && go->keptAcrossLoads())) continue;
        if (!go->isRoot_) {
            DestroyNow(go);  // a callback gave it a parent meanwhile
            continue;
        }
        DestroyTreeCallbacks(go);
        if (go->destroyed()) continue;  // a callback destroyed it already
        MarkTreeDestroyed(go);
        any = true;
    }
    if (!any) return;
    WorldLoop& L = Loop();
    // One pass closes the gaps and keeps the order: of A, B, C with B destroyed, A stays, B goes
    // to the graveyard and C moves to the second place. Until the first gap an entry is moved onto
    // itself, which a shared_ptr survives. Roots added by callbacks are covered too, since this
    // walks the live list.
    auto kept = L.roots.begin();
    for (auto& p : L.roots) {
        if (p->destroyed()) {
            p->isRoot_ = false;
            p->dontDestroyOnLoad_ = false;
            L.graveyard.push_back(std::move(p));
        } else {
            *kept++ = std::move(p);
        }
    }
    L.roots.erase(kept, L.roots.end());
}

}  // namespace detail

// ---- World --------------------------------------------------------------------------------------

using detail::Lifecycle;

World::World(WorldOptions options) {
    if (current != nullptr) throw std::logic_error("a platform World already exists");
    // Written as a negated condition so that NaN, which fails every comparison, is refused along
    // with zero, negative and infinite values.
    if (options.fixedDeltaTime && !(*options.fixedDeltaTime > 0 && std::isfinite(*options.fixedDeltaTime)))
        throw std::invalid_argument("World: the simulated frame time must be a positive number of seconds");
    run_ = std::make_unique<RunContext>();
    loop_ = std::make_unique<detail::WorldLoop>();
    loop_->simulatedDt = options.fixedDeltaTime;
    // Both clocks start here, so the first frame's real dt is the time since construction.
    loop_->startClock = loop_->lastFrameClock = std::chrono::steady_clock::now();
    // When the run's state changes, the stage lists are marked for rebuilding. The raw loop
    // pointer is valid until the destructor unhooks it.
    run_->SetOnChange([](void* loop) { static_cast<detail::WorldLoop*>(loop)->MarkStagesStale(); }, loop_.get());
    // Must precede the directory setters below, which reach the current World.
    current = this;
    if (!options.contentPath.empty()) DataDirs::SetContentPath(std::move(options.contentPath));
    if (!options.writablePath.empty()) DataDirs::SetWritablePath(std::move(options.writablePath));
}

World::~World() {
    detail::WorldLoop& L = *loop_;
    // Pending scene loads and delayed destructions are dropped; every root is about to go anyway.
    L.sceneQueue.clear();
    L.destroyQueue.clear();
    // OnDestroy callbacks may create objects; a few rounds catch those without looping forever.
    for (int round = 0; round < 4 && !L.roots.empty(); ++round) {
        const auto roots = L.roots;
        Lifecycle::DestroyRoots(roots);
    }
    // Objects still being created after the fourth round are released here without callbacks.
    L.roots.clear();
    for (const auto& s : std::vector(L.tasks)) detail::StopTask(*s);
    L.tasks.clear();
    L.startQueue.clear();
    L.destroyQueue.clear();
    L.graveyard.clear();
    L.queue->Close();
    // The subsystems' state goes after every object (OnDestroy may still have used it).
    run_->Clear();
    // loop_ is declared after run_ and so is destroyed first; unhooking keeps run_ from calling
    // into a loop that is gone.
    run_->SetOnChange(nullptr, nullptr);
    current = nullptr;
}

World* World::Current() { return current; }

World& World::Get() {
    if (current == nullptr) throw std::logic_error("no platform World exists");
    return *current;
}

bool World::inFrame() const { return loop_->inFrame; }
bool World::simulatedClock() const { return loop_->simulatedDt.has_value(); }
bool World::focused() const { return loop_->focused; }
const std::vector<std::shared_ptr<GameObject>>& World::roots() const { return loop_->roots; }
MainThreadQueue& World::mainThreadQueue() { return *loop_->queue; }
std::shared_ptr<MainThreadQueue> World::mainThreadQueueShared() { return loop_->queue; }

namespace {

void runTasks(detail::WorldLoop& L) {
    using detail::TaskWait;
    // The count is fixed up front, so tasks started during this pass wait for the next frame.
    // Access is by index because a resumed task may append and reallocate the list.
    const size_t n = L.tasks.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the pointer keeps the state alive while the task runs.
        std::shared_ptr<detail::TaskState> s = L.tasks[i];
        if (s->done) continue;
        bool ready = false;
        switch (s->wait) {
            case TaskWait::Frame: ready = L.frameCount > s->frame; break;
            // The frame test means a wait noted in frame 7 resumes in frame 8 at the earliest. The
            // 1e-9 absorbs rounding: adding 0.1 ten times gives 0.9999999999999999, which must
            // still satisfy a wait until 1.0.
            case TaskWait::GameTime: ready = L.frameCount > s->frame && L.time + 1e-9 >= s->until; break;
            case TaskWait::RealTime: ready = L.frameCount > s->frame && L.realtime + 1e-9 >= s->until; break;
            // Waiting on another task needs no new frame: it resumes in this same pass if the
            // other one finished earlier in the list.
            case TaskWait::Other: ready = !s->other || s->other->done; break;
            case TaskWait::None: break;
        }
        if (ready) detail::ResumeTask(*s);
    }
    std::erase_if(L.tasks, [](const auto& s) { return s->done; });
}

void processDestroys(detail::WorldLoop& L) {
    std::vector<detail::PendingDestroy> later;
    // Destroys requested by OnDestroy callbacks of this pass are carried out in this frame too.
    for (int round = 0; round < 8 && !L.destroyQueue.empty(); ++round) {
        std::vector<detail::PendingDestroy> queue;
        queue.swap(L.destroyQueue);
        for (auto& d : queue) {
            // Entries not yet due are set aside and put back after the loop; left in the queue
            // they would be taken up again in every round. Anything still queued after the eighth
            // round waits for the next frame.
            if (d.delayed && L.time + 1e-9 < d.due) later.push_back(std::move(d));
            else Lifecycle::DestroyNow(d.object.get());
        }
    }
    for (auto& d : later) L.destroyQueue.push_back(std::move(d));
}

}  // namespace

// ---- frame stages -------------------------------------------------------------------------------

namespace {

// Both lists are kept sorted by order. A World's loop holds pointers to their elements, so any
// insertion or removal must mark its stage lists stale before the next frame reads them.
struct StageTable {
    std::vector<FrameStage> frame, fixedStep;
};

// Constant-initialised (registration may come from static initialisers of other units), and read
// without a guard by every frame.
constinit StageTable registeredStages;

std::vector<FrameStage>& listFor(FrameStage::Clock clock) {
    return clock == FrameStage::Clock::Frame ? registeredStages.frame : registeredStages.fixedStep;
}

// A running frame walks pointers into the registered lists, which a change would leave dangling.
void refuseInFrame(const char* what) {
    if (World* w = World::Current(); w != nullptr && w->inFrame())
        throw std::logic_error(std::string("FrameStages::") + what + " called from inside a frame");
}

// The World's phase boundaries in order, each with the gap of stages before it.
constexpr int kBoundaries[detail::WorldLoop::kStageGaps] = {
    frame_order::kMainThreadQueue, frame_order::kStart,      frame_order::kFixedSteps,
    frame_order::kStartAgain,      frame_order::kUpdate,     frame_order::kFrameTasks,
    frame_order::kLateUpdate,      frame_order::kEndOfFrame, std::numeric_limits<int>::max(),
};

bool inUse(const FrameStage& stage, const RunContext& run) {
    return stage.needs == FrameStage::kAlways || run.Awake(stage.needs);
}

// Rebuilds the loop's view of the stages in use and sorts the frame stages into gaps. Two stages
// in gap 0, none in gap 1 and one in gap 2 give gapStart 0, 2, 2, 3 and busyGaps binary 101. A
// stage whose order equals a boundary falls after that boundary.
void refreshStages(detail::WorldLoop& L, const RunContext& run) {
    L.frameStages.clear();
    L.fixedStages.clear();
    for (const FrameStage& s : registeredStages.frame)
        if (inUse(s, run)) L.frameStages.push_back(&s);
    for (const FrameStage& s : registeredStages.fixedStep)
        if (inUse(s, run)) L.fixedStages.push_back(&s);
    L.busyGaps = 0;
    // One cursor serves all gaps because the list is sorted by order.
    uint32_t i = 0;
    for (int g = 0; g < detail::WorldLoop::kStageGaps; ++g) {
        L.gapStart[g] = i;
        while (i < L.frameStages.size() && L.frameStages[i]->order < kBoundaries[g]) ++i;
        if (i > L.gapStart[g]) L.busyGaps |= 1u << g;
    }
    // The extra end entry lets runGap read gapStart[g + 1] for the last gap as well.
    L.gapStart[detail::WorldLoop::kStageGaps] = i;
    L.stagesStale = false;
}

void runStage(const FrameStage& stage, World& world) {
    // A stage without a due function runs every time. The test comes before the profile scope, so
    // a stage that is not due leaves no entry.
    if (stage.due != nullptr && !stage.due(world)) return;
    ProfileScope scope(stage.name);
    stage.run(world);
}

// The stages of gap g; only reached when the gap has stages or the lists are stale.
[[gnu::noinline]] void runGap(detail::WorldLoop& L, const RunContext& run, World& world, int g) {
    if (L.stagesStale) refreshStages(L, run);
    for (uint32_t i = L.gapStart[g]; i < L.gapStart[g + 1]; ++i) runStage(*L.frameStages[i], world);
}

}  // namespace

void FrameStages::Register(FrameStage stage) {
    if (stage.run == nullptr || stage.name == nullptr || *stage.name == '\0')
        throw std::invalid_argument("FrameStages::Register: a stage needs a name and a function");
    refuseInFrame("Register");
    // The name is the key: registering it again replaces the earlier stage, even one on the other
    // clock. The checks above come first, so a refused stage leaves the old one in place.
    Unregister(stage.name);
    auto& list = listFor(stage.clock);
    // upper_bound puts a stage after those of equal order, so ties run in order of registration.
    const auto at = std::upper_bound(list.begin(), list.end(), stage.order,
                                     [](int order, const FrameStage& s) { return order < s.order; });
    list.insert(at, stage);
}

void FrameStages::Unregister(const char* name) {
    refuseInFrame("Unregister");
    // Done even when the name turns out to be unknown, as Register relies on this mark for the
    // insertion it makes next.
    if (World* w = World::Current()) w->loop().MarkStagesStale();
    for (auto* list : {&registeredStages.frame, &registeredStages.fixedStep})
        std::erase_if(*list, [name](const FrameStage& s) { return std::string_view(s.name) == name; });
}

// ---- the frame ----------------------------------------------------------------------------------

void World::RunFrame() {
    detail::WorldLoop& L = *loop_;
    if (L.inFrame) throw std::logic_error("RunFrame called from inside a frame");
    L.inFrame = true;
    // Should something escape the frame (it goes to the caller's last-resort handler), the World
    // must not stay marked as inside a frame.
    struct FrameEnd {
        detail::WorldLoop& loop;
        ~FrameEnd() {
            loop.inFixedStep = false;
            loop.inFrame = false;
            Profiler::EndFrame();
        }
    } frameEnd{L};
    // The simulated clock reads no clock at all.
    const auto frameBegin = L.simulatedDt ? L.lastFrameClock : std::chrono::steady_clock::now();

    double dt;
    if (L.simulatedDt) {
        dt = *L.simulatedDt;
        L.realtime += dt;
    } else {
        // realtime is measured from the start, so it neither drifts nor loses a stall; only dt is
        // capped. With a cap of 0.1, a 2 s stall moves realtime by 2 s but unscaledTime by 0.1 s.
        dt = std::chrono::duration<double>(frameBegin - L.lastFrameClock).count();
        L.realtime = std::chrono::duration<double>(frameBegin - L.startClock).count();
        dt = std::min(dt, static_cast<double>(L.maximumDeltaTime));
    }
    L.lastFrameClock = frameBegin;
    ++L.frameCount;
    L.unscaledDeltaTime = static_cast<float>(dt);
    L.unscaledTime += dt;
    L.deltaTime = static_cast<float>(dt * L.timeScale);
    // Summed from the double dt, not from the float deltaTime, to keep rounding out of the
    // long-running total.
    L.time += dt * L.timeScale;
    Profiler::BeginFrame(L.frameCount);

    // The registered stages run between the World's own phases, each where its order puts it.
    // Before each of the World's phases, the registered stages ordered before it. A subsystem first
    // used during the frame (its state made) joins at the next phase boundary.
    const auto stagesBefore = [&](int gap) {
        // A quiet gap costs one bit test, and the rest stays out of line.
        if (L.busyGaps & (1u << gap)) [[unlikely]]
            runGap(L, *run_, *this, gap);
    };

    // Work handed over by other threads (after the input stage, so its results see this frame's input).
    stagesBefore(0);
    {
        ProfileScope phase("Main-thread queue");
        L.queue->Drain();
    }

    stagesBefore(1);
    if (!L.startQueue.empty()) {
        ProfileScope phase("Start");
        Lifecycle::RunStarts(L);
    }
    // Step n is due once game time reaches n fixed steps (less the tolerance): a compare against a
    // product, where dividing the game time by the step and flooring it would cost more than the rest
    // of an idle frame. Game time does not change during the steps, so the count matches the floor.
    stagesBefore(2);
    // With a step of 0.02 and 34 steps done, the next is due at (35 - 0.000001) * 0.02 =
    // 0.69999998, so a sum just short of 0.7 still gets it.
    if (L.time >= fixedStepDue(L.fixedSteps + 1, L.fixedDeltaTime)) {
        ProfileScope phase("Fixed steps");
        L.inFixedStep = true;
        const double step = L.fixedDeltaTime;
        // Time left over carries to later frames: at 0.05 s per frame and a 0.02 s step, the first
        // frame runs 2 steps and the second 3, making 5 at 0.10 s.
        while (L.time >= fixedStepDue(L.fixedSteps + 1, step)) {
            ++L.fixedSteps;
            L.fixedTime = static_cast<double>(L.fixedSteps) * L.fixedDeltaTime;
            L.lists[static_cast<int>(FramePhase::FixedUpdate)].run(
                [](Component* c) { detail::GuardedCall(c, "FixedUpdate", [c] { c->FixedUpdate(); }); });
            // Stages of the fixed step (the 2D physics step) follow the scripts' FixedUpdate, as
            // contacts should see their forces.
            if (L.stagesStale) refreshStages(L, *run_);
            for (const FrameStage* s : L.fixedStages)
                if (s->due == nullptr || s->due(*this)) s->run(*this);
        }
        L.inFixedStep = false;
    }

    stagesBefore(3);
    // A second pass, so components enabled by FixedUpdate or by a Start of the first pass are
    // started before this frame's Update. Those enabled during this pass wait for the next frame.
    if (!L.startQueue.empty()) {
        ProfileScope phase("Start");
        Lifecycle::RunStarts(L);
    }
    stagesBefore(4);
    {
        ProfileScope phase("Update");
        L.lists[static_cast<int>(FramePhase::Update)].run(
            [](Component* c) { detail::GuardedCall(c, "Update", [c] { c->Update(); }); });
    }
    stagesBefore(5);
    if (!L.tasks.empty()) {
        ProfileScope phase("Frame tasks");
        runTasks(L);
    }
    stagesBefore(6);
    {
        ProfileScope phase("LateUpdate");
        L.lists[static_cast<int>(FramePhase::LateUpdate)].run(
            [](Component* c) { detail::GuardedCall(c, "LateUpdate", [c] { c->LateUpdate(); }); });
    }

    stagesBefore(7);
    if (!L.destroyQueue.empty() || !L.sceneQueue.empty()) {
        ProfileScope phase("End of frame");
        // Destruction precedes the scene load, so the objects due to go have had their callbacks
        // before the scene changes.
        if (!L.destroyQueue.empty()) processDestroys(L);
        if (!L.sceneQueue.empty()) detail::ProcessSceneQueue(L);
    }
    // The rest (the layout, which must see the objects destroyed in this frame gone).
    stagesBefore(8);
    // Frees what was destroyed since the last clearing. It comes after the last stages, so raw
    // pointers to those objects hold until here.
    L.graveyard.clear();
    // Closes the profile before the sleep, so pacing is not counted as work; FrameEnd calls it
    // again on the way out.
    Profiler::EndFrame();

    if (!L.simulatedDt) {
        // The wait is measured from the frame's start: at 30 frames a second, 10 ms of work leaves
        // about 23 ms of sleep. A frame that overran does not sleep, and the lost time is not made
        // up later.
        const int fps = L.targetFrameRate > 0 ? L.targetFrameRate : kDefaultFrameRate;
        std::this_thread::sleep_until(frameBegin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(1.0 / fps)));
    }
}

int64_t World::Run(int64_t maxFrames) {
    int64_t frames = 0;
    // Quit is tested between frames, so the frame that requests it is completed and counted; if it
    // was requested beforehand, the result is 0.
    while ((maxFrames <= 0 || frames < maxFrames) && !loop_->quitRequested) {
        RunFrame();
        ++frames;
    }
    return frames;
}

void World::SetFocus(bool focused) {
    detail::WorldLoop& L = *loop_;
    if (L.focused == focused) return;
    L.focused = focused;
    // A copy, since focus callbacks may add or remove roots.
    const auto roots = L.roots;
    for (const auto& r : roots) Lifecycle::Focus(r.get(), focused);
}

void World::Destroy(Object* object, double delaySeconds) {
    if (object == nullptr || object->destroyed()) return;
    detail::WorldLoop& L = Get().loop();
    std::shared_ptr<Object> owner = object->weak_from_this().lock();
    if (!owner) {
        // Not held by a shared pointer (a stack or member object): nothing can keep it alive until
        // the end of the frame, so it goes now.
        Lifecycle::DestroyNow(object);
        return;
    }
    const bool delayed = delaySeconds > 0;
    // The queue shares ownership, so the object outlives its other owners until its turn. At game
    // time 10 a delay of 2.5 is due at 12.5; being game time, it stands still while timeScale is
    // 0. A zero or negative delay means the next end-of-frame pass.
    L.destroyQueue.push_back({std::move(owner), delayed ? L.time + delaySeconds : 0.0, delayed});
}

void World::DestroyImmediate(Object* object) { Lifecycle::DestroyNow(object); }

void World::DontDestroyOnLoad(GameObject* object) {
    if (object != nullptr) object->DontDestroyOnLoad();
}

}  // namespace platform
