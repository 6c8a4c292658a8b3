#pragma once
// The owner of everything for one run: the scene objects, the frame loop and its clocks, frame
// tasks, scene loading, and the run's platform services (device facts, data directories, settings
// store, packaged resources, sound and gesture kits, bundle cache, main-thread queue).
//
// Exactly one World exists at a time; the static accessors of the platform (Time, Application,
// SceneManager, Device, DataDirs, SettingsStore, Resources, SoundKit, ...) reach the current one and
// throw std::logic_error when there is none. A World can be created and destroyed any number of
// times in one process; destroying it destroys every object (OnDisable/OnDestroy run) and leaves
// nothing behind but the process-wide registries of code (component types, built-in scenes).
//
// One frame (RunFrame):
//   1. clocks advance: with a simulated clock by exactly the fixed dt, else by the real time since
//      the previous frame (capped at maximumDeltaTime for game time, so a stall does not run a
//      burst of fixed steps);
//   2. the main-thread queue is drained;
//   3. pending Start calls, then as many fixed steps (0.02 s of game time each) as game time
//      requires, FixedUpdate on each, then the fixed-step stages;
//   4. pending Start calls, Update;
//   5. frame tasks;
//   6. LateUpdate;
//   7. end-of-frame destruction (World::Destroy, due delayed destructions), then a pending scene load;
//   8. pacing: with the real clock, sleep until 1/targetFrameRate after the frame began.
// Between these, the stages the subsystems registered run by their order (FrameStage.h): the
// widgets' input before 2 and their layout after 7, the sound and tween ticks after 6.
//
// The subsystems keep their state for the run in the World's RunContext (platform/core/RunContext.h),
// which the World opens first and closes last.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Object;
class GameObject;
class Component;
class MainThreadQueue;

class RunContext;

namespace detail {
struct WorldLoop;
}  // namespace detail

struct WorldOptions {
    // Simulated clock: every frame advances exactly this many seconds of real time, nothing sleeps.
    std::optional<double> fixedDeltaTime;
    // The content directory (holds resources/ and data/); may also be set later through DataDirs.
    std::filesystem::path contentPath;
    // The writable data directory (--data); created when something is first written there.
    std::filesystem::path writablePath;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current World, or nullptr.
    static World* Current();
    // The current World; throws std::logic_error when there is none.
    static World& Get();

    void RunFrame();
    // Runs frames until Application::Quit or maxFrames frames (0: no limit); returns frames run.
    int64_t Run(int64_t maxFrames = 0);
    bool inFrame() const;

    // Delivers OnApplicationFocus(focused) to every enabled component, when the focus changes.
    void SetFocus(bool focused);
    bool focused() const;

    // Destroys a GameObject (with its children), a Component (not a Transform) or an asset at the
    // end of the current frame (called between frames: at the end of the next one), or at the end
    // of the first frame after delaySeconds of game time. Null and already destroyed objects are
    // ignored; an object not held by a std::shared_ptr is destroyed at once.
    static void Destroy(Object* object, double delaySeconds = 0);
    // At once, with the same callbacks. Memory stays valid until the end of the frame.
    static void DestroyImmediate(Object* object);
    static void DontDestroyOnLoad(GameObject* object);

    bool simulatedClock() const;
    const std::vector<std::shared_ptr<GameObject>>& roots() const;

    // Thread-safe queue drained once per frame; threads may keep the shared pointer beyond the
    // World's life (their posts are then dropped).
    MainThreadQueue& mainThreadQueue();
    std::shared_ptr<MainThreadQueue> mainThreadQueueShared();

    detail::WorldLoop& loop() { return *loop_; }

private:
    std::unique_ptr<RunContext> run_;  // declared first: it outlives the loop's objects
    std::unique_ptr<detail::WorldLoop> loop_;
};

}  // namespace platform
