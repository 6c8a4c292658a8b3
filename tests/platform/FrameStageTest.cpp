// The stages subsystems add to the frame: where their order puts them among the World's phases,
// once per fixed step, only once their subsystem's state exists in the run (also when it is made
// during the frame), and the run's state slots they find it in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/RunContext.h"
#include "platform/world/FrameStage.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// Registers stages with FrameStages and checks when a World runs them, then checks the per-run
// state slots of RunContext that stages depend on. Stages and component calls append their names
// to a shared trace, and the tests compare that trace or a tick counter in the subsystem's state.
// Stages are registered before the World runs a frame, and the fixture unregisters them
// afterwards. The last test uses a second list, filled by destructors, to show the order in which
// a run is taken down.
std::vector<std::string> trace;

class Phases : public Component {
public:
    Phases() {
        SetWantsUpdate(true);
        SetWantsFixedUpdate(true);
        SetWantsLateUpdate(true);
    }
    // Off at first, so that a test can run frames in which the subsystem's state does not exist,
    // then switch it on to have the state made in the middle of a frame.
    bool makeStateInUpdate = false;

protected:
    void FixedUpdate() override { trace.push_back("FixedUpdate"); }
    void Update() override;
    void LateUpdate() override { trace.push_back("LateUpdate"); }
};

// A subsystem's state, as a stage would find it in the run.
struct Subsystem {
    int ticks = 0;
};

// Defined outside the class because it needs Subsystem to be complete. Slot creates the state on
// first use and returns the same object afterwards, so calling it in each Update does no harm to
// the tick count.
void Phases::Update() {
    trace.push_back("Update");
    if (makeStateInUpdate) RunContext::Get().Slot<Subsystem>();
}

class FrameStageTest : public ::testing::Test {
protected:
    // Registered stages are not tied to a World, so without this they would also run in the next
    // test's frames. The trace is a global and is emptied for the same reason.
    void TearDown() override {
        for (const char* name : added_) FrameStages::Unregister(name);
        trace.clear();
    }
    void add(FrameStage stage) {
        added_.push_back(stage.name);
        FrameStages::Register(stage);
    }
    // Holds pointers, not copies, so a stage's name has to stay valid until TearDown, as the
    // string literals used here do.
    std::vector<const char*> added_;
};

TEST_F(FrameStageTest, StagesRunBetweenTheWorldsPhasesByTheirOrder) {
    add({.name = "after everything", .order = 1000, .run = [](World&) { trace.push_back("after everything"); }});
    add({.name = "first", .order = 10, .run = [](World&) { trace.push_back("first"); }});
    // The order equals that of the World's own Update phase, and the stage still runs after it: on
    // a tie the World's phase goes first. One less than a phase's order, as in the next stage,
    // puts a stage before it.
    add({.name = "after Update", .order = frame_order::kUpdate, .run = [](World&) { trace.push_back("after Update"); }});
    add({.name = "before LateUpdate", .order = frame_order::kLateUpdate - 1, .run = [](World&) { trace.push_back("before LateUpdate"); }});
    add({.name = "in the fixed step",
         .run = [](World&) { trace.push_back("in the fixed step"); },
         .clock = FrameStage::Clock::FixedStep});
    // Its order would put it right after "first", but due returns false, so it must be missing
    // from the trace.
    add({.name = "never due", .order = 20, .run = [](World&) { trace.push_back("never due"); }, .due = [](World&) { return false; }});
    World world(testing::Simulated(0.02));
    GameObject::Create("P")->AddComponent<Phases>();
    world.RunFrame();  // Start only: the component's calls begin with the next frame's phases
    trace.clear();
    world.RunFrame();
    // With a dt of 0.02 the frame holds one fixed step, so FixedUpdate and the stage on the fixed
    // clock appear once each.
    const std::vector<std::string> expected = {"first", "FixedUpdate", "in the fixed step", "Update", "after Update",
                                               "before LateUpdate", "LateUpdate", "after everything"};
    EXPECT_EQ(trace, expected);
}

TEST_F(FrameStageTest, AStageWaitsForItsSubsystemsStateJoinsTheFrameThatMakesItAndSkipsWhileItDozes) {
    // needs ties the stage to the Subsystem slot. The order comes after LateUpdate, and so after
    // Update, which is why state made in Update is in time for the same frame.
    add({.name = "subsystem",
         .order = frame_order::kLateUpdate + 10,
         .run = [](World&) { ++RunContext::Get().Slot<Subsystem>().ticks; },
         .needs = RunContext::SlotIdOf<Subsystem>()});
    World world(testing::Simulated(0.02));
    auto* phases = GameObject::Create("P")->AddComponent<Phases>();
    for (int i = 0; i < 3; ++i) world.RunFrame();
    // Find looks without creating, unlike Slot. The stage's own body calls Slot, so had it run in
    // these three frames, the state would exist.
    EXPECT_EQ(RunContext::Get().Find<Subsystem>(), nullptr) << "the stage made the state it waits for";
    phases->makeStateInUpdate = true;
    world.RunFrame();
    ASSERT_NE(RunContext::Get().Find<Subsystem>(), nullptr);
    EXPECT_EQ(RunContext::Get().Find<Subsystem>()->ticks, 1) << "state made in Update: the stage after LateUpdate runs that frame";
    world.RunFrame();
    EXPECT_EQ(RunContext::Get().Find<Subsystem>()->ticks, 2);
    // Update must stop asking for the slot before it is put to doze, so that the stage is tested
    // with nothing else using the state.
    phases->makeStateInUpdate = false;
    RunContext::Get().Doze(RunContext::SlotIdOf<Subsystem>());
    world.RunFrame();
    EXPECT_EQ(RunContext::Get().Find<Subsystem>()->ticks, 2) << "a dozing subsystem's stage is skipped";
    RunContext::Get().Wake(RunContext::SlotIdOf<Subsystem>());
    world.RunFrame();
    EXPECT_EQ(RunContext::Get().Find<Subsystem>()->ticks, 3);
}

TEST_F(FrameStageTest, RegistrationIsRefusedInsideAFrameAndAStageNeedsAFunction) {
    EXPECT_THROW(FrameStages::Register({.name = "nothing to run"}), std::invalid_argument);
    // The attempt is made from inside a running stage. The exception is caught there, so the frame
    // goes on and leaves a single "refused" in the trace. "late" is not recorded for TearDown
    // because it never gets registered.
    add({.name = "registers", .order = 10, .run = [](World&) {
             try {
                 FrameStages::Register({.name = "late", .run = [](World&) {}});
             } catch (const std::logic_error&) {
                 trace.push_back("refused");
             }
         }});
    World world(testing::Simulated(0.02));
    world.RunFrame();
    EXPECT_EQ(trace, std::vector<std::string>{"refused"});
}

// The run's state goes after the objects (their OnDestroy may still use it), newest first.
std::vector<std::string> gone;
struct Older {
    ~Older() { gone.push_back("older"); }
};
struct Newer {
    // Looks up the older slot while this one is being destroyed, so the text records whether state
    // made earlier can still be used by state made later.
    ~Newer() { gone.push_back(RunContext::Get().Find<Older>() != nullptr ? "newer, older still there" : "newer alone"); }
};
class UsesStateWhenDestroyed : public Component {
protected:
    void OnDestroy() override { gone.push_back(RunContext::Get().Find<Newer>() != nullptr ? "object, state there" : "object alone"); }
};

TEST(RunContextTest, SlotsLiveForTheRunAndGoNewestFirstAfterTheObjects) {
    // Outside a run there is no context to return, and Get throws instead of giving an empty one.
    EXPECT_THROW(RunContext::Get(), std::logic_error);
    gone.clear();
    {
        World world(testing::Simulated(0.02));
        EXPECT_EQ(RunContext::Get().Find<Older>(), nullptr);
        RunContext::Get().Slot<Older>();
        // Emplace insists on making the slot and throws if it exists, whereas Slot returns the one
        // already there.
        RunContext::Get().Emplace<Newer>();
        EXPECT_THROW(RunContext::Get().Emplace<Newer>(), std::logic_error);
        EXPECT_EQ(&RunContext::Get().Slot<Older>(), RunContext::Get().Find<Older>()) << "one per run";
        GameObject::Create("O")->AddComponent<UsesStateWhenDestroyed>();
        world.RunFrame();
    }
    // When the World closes, the object goes first and still finds Newer; then Newer goes and
    // still finds Older; Older, made first, goes last.
    EXPECT_EQ(gone, (std::vector<std::string>{"object, state there", "newer, older still there", "older"}));
    World next(testing::Simulated(0.02));
    EXPECT_EQ(RunContext::Get().Find<Older>(), nullptr) << "a new run starts empty";
}

}  // namespace
}  // namespace platform
