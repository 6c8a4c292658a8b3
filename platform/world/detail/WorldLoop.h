#pragma once
// Internal to platform/world: the frame loop's state and the life-cycle operations that
// GameObject, Component, Transform and the scene code share. Not for the subsystems nor host code.
#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/world/Component.h"
#include "platform/world/GameObject.h"
#include "platform/world/MainThreadQueue.h"
#include "platform/world/Task.h"

namespace platform {

class AsyncOperation;
struct FrameStage;

// The components of one frame phase, in registration order. Removal leaves a hole (so removal
// while the list is being walked is safe) and holes are compacted when no walk is in progress.
// Each component remembers its slot per phase, so add and remove are O(1).
class CallList {
public:
    explicit CallList(int phase = 0) : phase_(phase) {}
    void add(Component* c);
    void remove(Component* c);
    template <class F>
    void run(F&& f) {
        if (items_.empty()) return;
        ++depth_;
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = items_[i]) f(c);
        --depth_;
        if (depth_ == 0 && holes_ > 0) compact();
    }
    size_t size() const { return items_.size() - holes_; }

private:
    void compact();
    int phase_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
    int depth_ = 0;
};

namespace detail {

struct PendingDestroy {
    std::shared_ptr<Object> object;
    double due = 0;  // game time; 0 with delayed=false means end of this frame
    bool delayed = false;
};

struct PendingScene {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  // null for LoadScene
    int framesLeft = 0;
    std::function<void(bool)> loaded;  // LoadScene's, when given
};

struct WorldLoop {
    std::optional<double> simulatedDt;

    // Clocks. Game time is kept in double so that long runs do not lose frame-sized steps.
    double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0;
    double fixedDeltaTime = 0.02;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t fixedSteps = 0;
    long long frameCount = 0;
    bool inFixedStep = false;
    bool inFrame = false;
    std::chrono::steady_clock::time_point startClock, lastFrameClock;

    int targetFrameRate = -1;
    bool quitRequested = false;
    int exitStatus = 0;  // given to the first Application::Quit
    bool focused = true;

    std::vector<std::shared_ptr<GameObject>> roots;
    CallList lists[kFramePhaseCount] = {CallList(0), CallList(1), CallList(2)};
    std::vector<std::shared_ptr<Component>> startQueue;
    std::vector<std::shared_ptr<TaskState>> tasks;
    std::vector<PendingDestroy> destroyQueue;
    std::vector<std::shared_ptr<Object>> graveyard;  // destroyed this frame; freed at frame end
    std::deque<PendingScene> sceneQueue;
    std::string activeScene;
    std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
    // The registered stages this run uses (those whose subsystem made its state), in order, looked
    // at again when the run makes a slot or the registry changes: an unused subsystem costs the
    // frame one bit test per phase boundary. Gap g is the stretch before the World's phase g
    // (kStageGaps: after the last one); its stages are frameStages[gapStart[g], gapStart[g + 1]).
    static constexpr int kStageGaps = 9;
    std::vector<const FrameStage*> frameStages, fixedStages;
    std::array<uint32_t, kStageGaps + 1> gapStart{};
    uint32_t busyGaps = ~0u;  // bit g: gap g has stages to run, or the lists are stale (every bit)
    bool stagesStale = true;
    void MarkStagesStale() {
        stagesStale = true;
        busyGaps = ~0u;
    }
    // How templates load the assets they name (Template::SetAssetLoader); unset: Resources::Load.
    std::function<std::shared_ptr<Asset>(AssetKind, std::string_view)> templateAssetLoader;
};

WorldLoop& Loop();  // the current World's loop; throws when there is none


// Runs a life-cycle callback; an escaping exception is logged and the caller goes on.
template <class F>
void GuardedCall(Component* c, const char* callback, F&& f) {
    try {
        f();
    } catch (...) {
        LogCallbackException(c, callback, std::current_exception());
    }
}

// The life-cycle operations; a friend of the object classes.
struct Lifecycle {
    static void Attach(GameObject* go, std::shared_ptr<Component> c);
    static void ActivateTree(GameObject* go);
    static void DeactivateTree(GameObject* go);
    static void EnableComponent(Component* c);
    static void DisableComponent(Component* c);
    static void RegisterPhases(Component* c);
    static void UnregisterPhases(Component* c);
    static void SetWants(Component* c, FramePhase p, bool on);
    static void DestroyNow(Object* object);
    // DestroyNow of each of these roots in turn (the same callbacks in the same order), with one
    // pass over the root list at the end instead of one removal each. With sparingKept, a root
    // kept across scene loads (by the time its turn comes) is left alone.
    static void DestroyRoots(const std::vector<std::shared_ptr<GameObject>>& roots, bool sparingKept = false);
    static void AddRoot(std::shared_ptr<GameObject> go);
    // Removes go from its parent or from the root list; returns the owning pointer.
    static std::shared_ptr<GameObject> Detach(GameObject* go);
    static void StopTasks(Component* c, bool invokesOnly);
    static void RunStarts(WorldLoop& loop);
    static void Focus(GameObject* go, bool focused);
    static void DestroyTreeCallbacks(GameObject* go);
    static void MarkTreeDestroyed(GameObject* go);
    static bool IsTransform(const Component* c);
};

// Resumes a started task where it waits; finishes it (logging an escaped exception) when it ends.
void ResumeTask(TaskState& s);
// Stops a task now, or at its next suspension when it is running.
void StopTask(TaskState& s);
// The scene requests due at the end of this frame (SceneManager).
void ProcessSceneQueue(WorldLoop& loop);

}  // namespace detail
}  // namespace platform
