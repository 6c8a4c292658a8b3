// Life-cycle order, activation, destruction at the end of the frame, per-frame opt-in, focus and
// exceptions escaping callbacks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"
#include "platform/world/Transform.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::LogCapture;

// Records every callback as "<tag>.<callback>" in a shared journal.
class Recorder : public Behaviour {
public:
    // The journal is borrowed and has to outlive the component. Destroying a World still calls
    // OnDisable and OnDestroy, so the tests declare the Journal before the World, which makes it
    // go last. With perFrame false the recorder still notes the other callbacks, which keeps the
    // expected lists short.
    Recorder(std::vector<std::string>* journal, std::string tag, bool perFrame = true)
        : journal_(journal), tag_(std::move(tag)) {
        SetWantsUpdate(perFrame);
        SetWantsFixedUpdate(perFrame);
        SetWantsLateUpdate(perFrame);
    }
    std::string_view typeName() const override { return "Recorder"; }
    // Changes the opt-in of a component that is already attached, where the constructor sets it
    // beforehand.
    void want(bool on) {
        SetWantsUpdate(on);
        SetWantsFixedUpdate(on);
        SetWantsLateUpdate(on);
    }

protected:
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnApplicationFocus(bool f) override { note(f ? "Focus(true)" : "Focus(false)"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }

private:
    void note(const char* what) { journal_->push_back(tag_ + "." + what); }
    std::vector<std::string>* journal_;
    std::string tag_;
};

// Derives straight from Component, which shows that frame calls depend on the opt-in flag and do
// not need a Behaviour.
class Counter : public Component {
public:
    explicit Counter(bool perFrame) { SetWantsUpdate(perFrame); }
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

// Counts before it throws, so the count tells whether the loop calls the component again in the
// next frame after a failure.
class Thrower : public Component {
public:
    Thrower() { SetWantsUpdate(true); }
    int updates = 0;

protected:
    void Update() override {
        ++updates;
        throw std::runtime_error("boom in update");
    }
};

using Journal = std::vector<std::string>;

TEST(Lifecycle, CallbacksRunInOrderAcrossFramesAndDestruction) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");
    go->AddComponent<Recorder>(&j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));  // inside AddComponent

    j.clear();
    world.RunFrame();
    // A frame of 0.02 seconds holds one fixed step, so FixedUpdate appears once. Start comes
    // before it, in the first frame after the component was added.
    EXPECT_EQ(j, (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    j.clear();
    World::Destroy(go.get());
    EXPECT_TRUE(j.empty());  // nothing before the end of the frame
    // The object marked for destruction still gets its complete frame, and OnDisable and OnDestroy
    // follow after LateUpdate.
    world.RunFrame();
    EXPECT_EQ(j, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    // The shared_ptr held by the test keeps the C++ object in memory, so it can still be asked
    // whether it was destroyed.
    EXPECT_TRUE(go->destroyed());

    j.clear();
    world.RunFrame();
    EXPECT_TRUE(j.empty());
}

TEST(Lifecycle, DestroyedObjectHandlesCompareEqualToNullAfterTheFrame) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto parent = GameObject::Create("Parent");
    auto child = GameObject::Create("Child");
    child->transform().SetParent(&parent->transform());
    child->AddComponent<Recorder>(&j, "child", false);
    Ref<GameObject> parentRef(parent);
    Ref<GameObject> childRef(child);

    World::Destroy(parent.get());
    // Comparing a Ref with nullptr asks whether the object has been destroyed, not whether the
    // pointer is empty. The same handle therefore changes its answer after the frame below.
    EXPECT_FALSE(parentRef == nullptr);  // still alive during the frame it was destroyed in
    world.RunFrame();
    EXPECT_TRUE(parentRef == nullptr);
    EXPECT_TRUE(childRef == nullptr);  // children go with their parent
    // Start is in the list because the object was destroyed before its first frame but lived until
    // the end of it. The frame calls are missing because this recorder did not opt in.
    EXPECT_EQ(j, (Journal{"child.Awake", "child.OnEnable", "child.Start", "child.OnDisable", "child.OnDestroy"}));
    EXPECT_EQ(world.roots().size(), 0u);
    // The handle stays a valid value: the name can still be read.
    EXPECT_EQ(parentRef.shared()->name(), "Parent");
}

TEST(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");
    // Has to come before AddComponent: on an active object Awake and OnEnable would run inside
    // that call, and nothing would be left to defer.
    go->SetActive(false);
    go->AddComponent<Recorder>(&j, "a", false);
    world.RunFrame();
    EXPECT_TRUE(j.empty());

    go->SetActive(true);
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    world.RunFrame();
    // Switching off and on again gives OnDisable and OnEnable without a second Awake.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnEnable"}));
}

TEST(Lifecycle, ParentActivationCascadesToChildrenThatAreActiveThemselves) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto parent = GameObject::Create("P");
    auto on = GameObject::Create("On");
    auto off = GameObject::Create("Off");
    on->transform().SetParent(&parent->transform());
    off->transform().SetParent(&parent->transform());
    off->SetActive(false);
    on->AddComponent<Recorder>(&j, "on", false);
    off->AddComponent<Recorder>(&j, "off", false);
    // Drops the Awake and OnEnable of "on" from the setup. "off" has written nothing so far,
    // because it was inactive when its recorder was added.
    j.clear();

    // The parent's switch changes activeInHierarchy of the child but leaves its activeSelf alone.
    // That is how the child comes back by itself when the parent does, while "off" stays inactive
    // because its own switch is off.
    parent->SetActive(false);
    EXPECT_FALSE(on->activeInHierarchy());
    EXPECT_TRUE(on->activeSelf());
    EXPECT_EQ(j, (Journal{"on.OnDisable"}));
    j.clear();
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"on.OnEnable"}));
    EXPECT_FALSE(off->activeInHierarchy());

    // Moving an object out of an inactive parent wakes it; moving it back puts it to sleep.
    parent->SetActive(false);
    j.clear();
    // A null parent makes the object a root, so just its own switch counts, and that is still on.
    // Both calls take effect at once, without a frame between them.
    on->transform().SetParent(nullptr);
    EXPECT_TRUE(on->activeInHierarchy());
    on->transform().SetParent(&parent->transform());
    EXPECT_EQ(j, (Journal{"on.OnEnable", "on.OnDisable"}));
}

TEST(Lifecycle, DisabledBehaviourLeavesTheFrameAndStartsOnlyWhenEnabled) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>(&j, "a");
    // The component was enabled when added, so Awake and OnEnable have already run and this call
    // adds OnDisable. The clear below removes all three, and Start is still owed.
    r->SetEnabled(false);
    j.clear();
    world.RunFrame();
    EXPECT_TRUE(j.empty());  // no Start, no frame calls while disabled

    r->SetEnabled(true);
    world.RunFrame();
    EXPECT_EQ(j, (Journal{"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(Lifecycle, OnlyComponentsThatOptInAreCalledEachFrame) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");
    auto* quiet = go->AddComponent<Counter>(false);
    auto* busy = go->AddComponent<Counter>(true);
    for (int i = 0; i < 3; ++i) world.RunFrame();
    EXPECT_EQ(quiet->updates, 0);
    EXPECT_EQ(busy->updates, 3);

    auto* r = go->AddComponent<Recorder>(&j, "r");
    world.RunFrame();
    // Start already ran in the frame before, so it does not show up again when the callbacks are
    // switched back on below.
    r->want(false);
    j.clear();
    world.RunFrame();
    EXPECT_TRUE(j.empty());
    r->want(true);
    world.RunFrame();
    EXPECT_EQ(j, (Journal{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST(Lifecycle, ComponentsDisabledOrDestroyedMidFrameAreSkippedSafely) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");

    // The first component destroys the second at once during Update.
    class Killer : public Component {
    public:
        // Takes the address of the caller's pointer because the victim does not exist yet. Killer
        // has to be added first so that its Update runs before the victim's; the pointer is filled
        // in afterwards.
        explicit Killer(Component** victim) : victim_(victim) { SetWantsUpdate(true); }
    protected:
        void Update() override {
            World::DestroyImmediate(*victim_);
            *victim_ = nullptr;
        }
    private:
        Component** victim_;
    };
    Component* victim = nullptr;
    go->AddComponent<Killer>(&victim);
    victim = go->AddComponent<Recorder>(&j, "v");
    world.RunFrame();
    // The list ends the victim's frame in the middle: FixedUpdate had run before the Update phase
    // began, while Update and LateUpdate are missing because the component was gone by then.
    EXPECT_EQ(j, (Journal{"v.Awake", "v.OnEnable", "v.Start", "v.FixedUpdate", "v.OnDisable", "v.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // Killer is still there and now passes a null pointer to DestroyImmediate, so this frame also
    // checks that a null victim does no harm.
    world.RunFrame();
}

TEST(Lifecycle, ExceptionInCallbackIsLoggedAndTheLoopGoesOn) {
    LogCapture logs;
    World world(testing::Simulated(0.02));
    auto go = GameObject::Create("A");
    auto* t = go->AddComponent<Thrower>();
    // Added after the Thrower, so its count of 2 shows that an exception in one component does not
    // keep the next from being called in the same frame.
    auto* c = go->AddComponent<Counter>(true);
    world.RunFrame();
    world.RunFrame();
    EXPECT_EQ(t->updates, 2);
    EXPECT_EQ(c->updates, 2);
    // One entry for each of the two frames: a component that throws is neither removed nor
    // silenced.
    EXPECT_EQ(logs.count(LogType::Exception), 2);
    EXPECT_TRUE(logs.contains(LogType::Exception, "boom in update"));
}

TEST(Lifecycle, FocusChangesReachEnabledComponentsOnce) {
    Journal j;
    World world(testing::Simulated(0.02));
    auto a = GameObject::Create("A");
    auto b = GameObject::Create("B");
    a->AddComponent<Recorder>(&j, "a", false);
    b->AddComponent<Recorder>(&j, "b", false)->SetEnabled(false);
    j.clear();
    // A new World starts with focus, which is why this first call counts as a change. The
    // callbacks run inside SetFocus, with no frame needed, and "b" hears nothing because it is
    // disabled.
    world.SetFocus(false);
    world.SetFocus(false);  // no change, no call
    world.SetFocus(true);
    EXPECT_EQ(j, (Journal{"a.Focus(false)", "a.Focus(true)"}));
}

TEST(Lifecycle, DestroyWithDelayWaitsForGameTime) {
    World world(testing::Simulated(0.1));
    auto go = GameObject::Create("A");
    World::Destroy(go.get(), 0.25);
    world.RunFrame();
    world.RunFrame();
    // Two frames of 0.1 make 0.2 seconds, still short of the delay of 0.25.
    EXPECT_FALSE(go->destroyed());
    world.RunFrame();  // game time 0.3
    EXPECT_TRUE(go->destroyed());
}

TEST(Lifecycle, DontDestroyOnLoadOnlyForRoots) {
    LogCapture logs;
    World world(testing::Simulated(0.02));
    auto root = GameObject::Create("Root");
    auto child = GameObject::Create("Child");
    child->transform().SetParent(&root->transform());
    // The child has a parent, so the request is turned down with a warning and not an exception.
    // The root below is accepted through the static form.
    child->DontDestroyOnLoad();
    EXPECT_FALSE(child->keptAcrossLoads());
    EXPECT_EQ(logs.count(LogType::Warning), 1);
    World::DontDestroyOnLoad(root.get());
    EXPECT_TRUE(root->keptAcrossLoads());
}

TEST(Lifecycle, TransformHierarchyKeepsWorldPosition) {
    World world(testing::Simulated(0.02));
    auto parent = GameObject::Create("P");
    auto child = GameObject::Create("C");
    parent->transform().localPosition = {10, 0, 0};
    parent->transform().localScale = {2, 2, 2};
    child->transform().localPosition = {1, 1, 0};
    // By default SetParent keeps the world position and works out a new local one. With the parent
    // at 10 and scaled by 2, x becomes (1 - 10) / 2 = -4.5 and y becomes 1 / 2 = 0.5.
    child->transform().SetParent(&parent->transform());
    EXPECT_NEAR(child->transform().localPosition.x, -4.5f, 1e-5);
    EXPECT_NEAR(child->transform().position().x, 1.0f, 1e-5);

    // Scaling (-4.5, 0.5) by 2 gives (-9, 1), the quarter turn makes that (-1, -9), and adding the
    // parent's (10, 0) gives (9, -9). The order is scale, rotation, then translation.
    parent->transform().localRotation = Quaternion::Euler(0, 0, 90);
    const Vector3 p = child->transform().position();
    EXPECT_NEAR(p.x, 10 - 2 * 0.5f, 1e-4);  // (-4.5, 0.5) scaled by 2 and turned by 90° about z
    EXPECT_NEAR(p.y, -9.0f, 1e-4);
    EXPECT_EQ(parent->transform().Find("C"), &child->transform());
    EXPECT_EQ(GameObject::Find("P/C"), child.get());
    // The child already hangs below the parent, so this would close a loop in the hierarchy.
    EXPECT_THROW(parent->transform().SetParent(&child->transform()), std::invalid_argument);
}

TEST(Lifecycle, WorldsCanBeCreatedAgainAndLeaveNothingBehind) {
    Journal j;
    std::shared_ptr<GameObject> kept;
    {
        World world(testing::Simulated(0.02));
        kept = GameObject::Create("A");
        kept->AddComponent<Recorder>(&j, "a", false);
        // A World already exists in this scope, and a second one is refused with an exception
        // while it lives.
        EXPECT_THROW(World second, std::logic_error);
    }
    // No frame ran, so Start is missing, yet the end of the World still pairs Awake and OnEnable
    // with OnDestroy and OnDisable.
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_TRUE(kept->destroyed());
    EXPECT_EQ(World::Current(), nullptr);
    // GameObject::Create puts objects into the current World and throws when there is none.
    EXPECT_THROW(GameObject::Create("B"), std::logic_error);
    World again(testing::Simulated(0.02));
    EXPECT_EQ(again.roots().size(), 0u);
    EXPECT_EQ(Time::frameCount(), 0);
}

}  // namespace
}  // namespace platform
