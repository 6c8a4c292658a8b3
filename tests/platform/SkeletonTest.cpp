/*
 * Checks skeletal animation from JSON text to posed bones and slots. In the cases that play
 * animations directly, a parsed SkeletonData is shared by a Skeleton and a SkeletonAnimationState,
 * and SetAnimation, Update and Apply run in that order: Update moves the clock and fires the
 * callbacks, while Apply writes the pose that the assertions read back from the bones. Two cases
 * leave those calls to World frames instead, one with a component that keeps its own time and one
 * that takes its time from an Animator. Malformed documents are matched by a fragment of the error
 * text.
 */
#include "platform/scene/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/scene/Animation.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// root at the origin; arm one unit along root; hand one unit along arm.
const char* kArm = R"({
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 1, "length": 1 },
    { "name": "hand", "parent": "arm", "x": 1, "scaleX": 2 }
  ],
  "animations": {
    "wave": { "bones": {
      "root": { "rotate": [ { "time": 0, "value": 0 }, { "time": 1, "value": 90 } ] },
      "arm":  { "rotate": [ { "time": 0, "value": 0 }, { "time": 1, "value": -90 } ] } } },
    "lift": { "bones": {
      "root": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 2, "x": 0, "y": 4 } ] },
      "hand": { "scale": [ { "time": 0, "x": 1, "y": 1, "curve": "stepped" }, { "time": 2, "x": 3, "y": 1 } ] } },
      "events": [ { "time": 0.5, "name": "step", "int": 1 }, { "time": 1.5, "name": "step", "int": 2 } ] },
    "turn": { "bones": { "root": { "rotate": [ { "time": 0, "value": 170 }, { "time": 1, "value": -170 } ] } } },
    "pose": { "duration": 1 }
  }
})";

// Parses the text anew on each call, so no two tests share a SkeletonData. Within a test, the
// skeleton and its animation state get the same pointer.
std::shared_ptr<SkeletonData> armData() { return SkeletonData::Parse(kArm); }

// A skeleton is a flat list, so a chain of many bones nests no deeper than two levels of JSON; it
// is read and posed bone by bone, without recursion down the chain.
TEST(Skeleton, AChainOfAHundredThousandBonesIsReadAndPosed) {
    constexpr int kBones = 100000;
    std::string source = R"({"bones": [{"name": "b0"})";
    // Starts at 1 because b0 has no parent. Each later bone names the one just before it, which
    // keeps the rule that a parent is listed before its children.
    for (int i = 1; i < kBones; ++i)
        source += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "x": 1})";
    // Closes the bone array and gives the very last bone a single key, so resolving the
    // animation's bone name has to work at the far end of the list.
    source += R"(], "animations": {"reach": {"bones": {"b)" + std::to_string(kBones - 1) +
              R"(": {"translate": [{"time": 0, "x": 1, "y": 0}]}}}}})";
    const auto data = SkeletonData::Parse(source);
    Skeleton skeleton(data);
    // Nothing has been applied yet, so construction alone must compute the setup pose. Each bone
    // adds one unit along x, which puts the last at 99999; the tolerance is wide because
    // neighbouring floats of that size are about 0.008 apart.
    EXPECT_NEAR(skeleton.bones().back().worldX, kBones - 1, 1e-2);
    ASSERT_NE(data->FindAnimation("reach"), nullptr);
}

TEST(Skeleton, TwoBonesPosedHalfwayGiveTheComputedWorldTransforms) {
    auto data = armData();
    Skeleton skeleton(data);
    SkeletonAnimationState state(data);
    state.SetAnimation(0, "wave", false);
    // Halfway through wave: root has turned from 0 to 45 degrees and arm from 0 to -45.
    state.Update(0.5f);
    state.Apply(skeleton);

    // Sine and cosine of 45 degrees, about 0.7071: arm sits one unit along the turned root, so
    // both its coordinates have this value.
    const float h = std::sqrt(0.5f);
    // Looked up once and read again after the later Apply calls, so Apply has to update the bones
    // in place.
    const Bone& root = *skeleton.FindBone("root");
    const Bone& arm = *skeleton.FindBone("arm");
    const Bone& hand = *skeleton.FindBone("hand");
    EXPECT_NEAR(root.WorldRotation(), 45, 1e-4);
    EXPECT_NEAR(arm.worldX, h, 1e-5);
    EXPECT_NEAR(arm.worldY, h, 1e-5);
    EXPECT_NEAR(arm.WorldRotation(), 0, 1e-4) << "45 degrees of root, -45 of its own";
    // The arm's own world rotation is 0, so hand lies one unit further along world x, at about
    // 1.7071, and no higher than arm.
    EXPECT_NEAR(hand.worldX, h + 1, 1e-5);
    EXPECT_NEAR(hand.worldY, h, 1e-5);
    // A local point goes through the bone's scale as well: with scaleX 2, one local unit becomes
    // two world units, so the tip is at about 3.7071.
    const Vector2 tip = hand.LocalToWorld({1, 0});
    EXPECT_NEAR(tip.x, h + 1 + 2, 1e-5) << "the hand's setup scale stretches its x axis";

    // Another half second reaches wave's last key: root stands at 90 degrees and carries arm to
    // (0, 1).
    state.Update(0.5f);
    state.Apply(skeleton);
    EXPECT_NEAR(arm.worldX, 0, 1e-5);
    EXPECT_NEAR(arm.worldY, 1, 1e-5);
    state.Update(5);  // held at the end: it does not loop
    state.Apply(skeleton);
    EXPECT_NEAR(root.WorldRotation(), 90, 1e-4);
}

TEST(Skeleton, TranslationsScalesSteppedKeysAndTheShortWayRound) {
    auto data = armData();
    Skeleton skeleton(data);
    SkeletonAnimationState state(data);
    state.SetAnimation(0, "lift", true);
    // Halfway between lift's keys at 0 s and 2 s, so root's y is half of 4. Had hand's scale been
    // interpolated, its key would be 2 and scaleX 4 rather than 2.
    state.Update(1);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.FindBone("root")->worldY, 2, 1e-5);
    EXPECT_NEAR(skeleton.FindBone("hand")->scaleX, 2, 1e-5) << "a stepped key holds (setup 2 × key 1)";
    state.Update(1);  // exactly the end: the loop wraps to the start
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.FindBone("root")->worldY, 0, 1e-5);

    // Replaces the looping entry on track 0, so the new one counts its time from zero.
    state.SetAnimation(0, "turn", false);
    state.Update(0.5f);
    state.Apply(skeleton);
    // The short way from 170 to -170 is 20 degrees, with 180 in the middle. The absolute value is
    // taken because 180 and -180 are the same angle and rounding can give either sign.
    EXPECT_NEAR(std::fabs(skeleton.FindBone("root")->WorldRotation()), 180, 1e-3) << "170 to -170 passes 180, not 0";
}

TEST(Skeleton, CallbacksCompleteOnceForOneShotAndEachLoopWithEventsInOrder) {
    auto data = armData();
    SkeletonAnimationState state(data);
    std::vector<std::string> log;
    // The callbacks are attached after SetAnimation has returned, yet the start is expected in the
    // log, so Start has to fire from Update.
    auto once = state.SetAnimation(0, "wave", false);
    once->Start = [&](TrackEntry&) { log.push_back("start"); };
    once->Complete = [&](TrackEntry&) { log.push_back("complete"); };
    once->End = [&](TrackEntry&) { log.push_back("end"); };
    // Three seconds in all, well past wave's one second. Complete must come a single time, and a
    // finished entry stays on its track without an End until something replaces it.
    for (int i = 0; i < 10; ++i) state.Update(0.3f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
    state.SetAnimation(0, "pose", false);
    state.Update(0.1f);
    EXPECT_EQ(log.back(), "end") << "a replaced entry ends";

    log.clear();
    auto looping = state.SetAnimation(0, "lift", true);
    looping->Complete = [&](TrackEntry&) { log.push_back("complete"); };
    looping->Event = [&](TrackEntry&, const SkeletonEvent& e) { log.push_back("step " + std::to_string(e.intValue)); };
    state.Update(1.0f);
    // The update stops exactly where the third step 2 is due, at 4 + 1.5 = 5.5 s. The expected log
    // lacks it, so an event on the closing instant has not fired yet.
    state.Update(4.5f);  // one frame from 1 s to 5.5 s: over two loop ends, short of the third step 2
    EXPECT_EQ(log, (std::vector<std::string>{"step 1", "step 2", "complete", "step 1", "step 2", "complete", "step 1"}));
}

TEST(Skeleton, QueuedEntriesFollowAndMixesBlend) {
    auto data = armData();
    Skeleton skeleton(data);
    SkeletonAnimationState state(data);
    state.SetAnimation(0, "wave", false);
    // The delay counts from the end of the entry before it: wave lasts 1 s, so turn begins at 1.5
    // s. At 1.2 s wave is still current, and at 1.6 s turn has run for 0.1 s.
    auto next = state.AddAnimation(0, "turn", false, 0.5f);
    state.Update(1.2f);
    EXPECT_EQ(state.GetCurrent(0)->animationName(), "wave");
    state.Update(0.4f);
    ASSERT_EQ(state.GetCurrent(0), next) << "it started half a second after wave ended";
    EXPECT_NEAR(next->trackTime(), 0.1f, 1e-5);

    // Empties the track, so turn has no part in the mix below.
    state.ClearTracks();
    state.SetAnimation(0, "pose", true);  // root at its setup rotation, 0
    auto wave = state.SetAnimation(0, "wave", false);
    // Set after the entry was created but before any Update, which is early enough for the whole
    // mix to use it.
    wave->mixDuration = 1;
    state.Update(0.5f);
    state.Apply(skeleton);
    // Half way through the mix, towards wave's 45 degrees at 0.5 s: 22.5.
    EXPECT_NEAR(skeleton.FindBone("root")->WorldRotation(), 22.5, 1e-3);

    // An unknown animation name and a negative track index both throw.
    EXPECT_THROW(state.SetAnimation(0, "dance", true), std::runtime_error);
    EXPECT_THROW(state.SetAnimation(-1, "wave", true), std::runtime_error);
}

TEST(Skeleton, MalformedDataIsRefusedWithWhatIsWrong) {
    // Pairs a document with a fragment its error must contain. The fragments name the offending
    // element or rule, so an error raised by a different check does not pass.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "malformed JSON"},
        {R"({"bones": [{"name": "a", "parent": "b"}]})", "parent b is not listed before it"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "listed twice"},
        {R"({"bones": [{"name": "a", "x": "1"}]})", "\"x\" must be a number"},
        {R"({"bones": [{"x": 1}]})", "\"name\" is missing"},
        {R"({"bones": [{"name": "a"}], "animations": {"w": {"bones": {"b": {}}}}})", "no bone b"},
        {R"({"bones": [{"name": "a"}], "animations": {"w": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
         "out of time order"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "slot s: no bone b"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": [1, 1]}]})", "must be [r, g, b, a]"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "x"}]})", "slot s: no attachment x"},
        {R"({"bones": [{"name": "a"}], "attachments": {"s": {}}})", "attachments: no slot s"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}], "attachments": {"s": {"x": {}}}})",
         "\"image\" is missing"},
    };
    for (const auto& [json, message] : cases) {
        // Written out instead of EXPECT_THROW because the message must be read. An exception of
        // another type is not caught here and fails the test.
        try {
            SkeletonData::Parse(json);
            ADD_FAILURE() << "accepted: " << json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(Skeleton, TheComponentPosesItsSkeletonEveryFrame) {
    World world(testing::Simulated(0.25));
    auto go = GameObject::Create("Cat");
    auto* anim = go->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(armData());
    // These fields are read when the component starts in the first frame, so they are set before
    // it. Two frames of 0.25 s then bring wave to 0.5 s, where root is at 45 degrees.
    anim->startingAnimation = "wave";
    anim->startingLoop = false;
    world.RunFrame();  // starts, then advances a quarter second
    world.RunFrame();
    EXPECT_NEAR(anim->skeleton().FindBone("root")->WorldRotation(), 45, 1e-3);
}

// Slots keep their setup colour and attachment through every pose; a script's change of
// attachment stays until the slots go back to the setup pose.
TEST(Skeleton, SlotsShowTheirAttachmentsUntilChanged) {
    // The attachments list face before back while the slots list back first, so the order checked
    // below can only come from the slots array.
    auto data = SkeletonData::Parse(R"({"bones": [{"name": "root"}],
        "slots": [{"name": "back", "bone": "root", "attachment": "tail"},
                  {"name": "face", "bone": "root", "color": [1, 0.5, 0.5, 1], "attachment": "calm"}],
        "attachments": {"face": {"calm": {"image": "Assets/a.png", "width": 2}, "smile": {"image": "Assets/b.png"}},
                        "back": {"tail": {"image": "Assets/t.png"}}}})");
    Skeleton skeleton(data);
    ASSERT_EQ(skeleton.slots().size(), 2u);
    EXPECT_EQ(skeleton.slots()[0].data->name, "back") << "slots in draw order";
    EXPECT_EQ(skeleton.slots()[1].attachment->image, "Assets/a.png");
    EXPECT_EQ(skeleton.slots()[1].attachment->width, 2);
    EXPECT_EQ(skeleton.slots()[1].color, (Color{1, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(skeleton.SetAttachment("face", "smile"));
    // An unknown attachment and an unknown slot are both answered with false, not an exception,
    // and face keeps showing smile, as the check after posing confirms.
    EXPECT_FALSE(skeleton.SetAttachment("face", "frown"));
    EXPECT_FALSE(skeleton.SetAttachment("ear", "smile"));
    EXPECT_TRUE(skeleton.SetAttachment("back", ""));
    // This state has no animation set, so applying it gives the bones their setup pose.
    SkeletonAnimationState(data).Apply(skeleton);
    EXPECT_EQ(skeleton.slots()[1].attachment->image, "Assets/b.png") << "posing leaves the slots alone";
    EXPECT_EQ(skeleton.slots()[0].attachment, nullptr);
    skeleton.SetSlotsToSetupPose();
    EXPECT_EQ(skeleton.slots()[1].attachment->image, "Assets/a.png");
}

TEST(Skeleton, TheAnimatorDrivenSkeletonFollowsTheStateMachine) {
    World world(testing::Simulated(0.25));
    auto go = GameObject::Create("Cat");
    auto* animator = go->AddComponent<Animator>();
    // Waving lasts one second, as wave does, so the state's normalised time is also the fraction
    // of the animation played.
    animator->SetController(R"({"defaultState": "Rest",
        "parameters": [{"name": "wave", "type": "Trigger"}],
        "states": [{"name": "Rest", "length": 1, "loop": true}, {"name": "Waving", "length": 1}],
        "transitions": [{"from": "Any", "to": "Waving", "conditions": [{"parameter": "wave", "mode": "If"}]}]})");
    auto* skeleton = go->AddComponent<SkeletonMecanim>();
    skeleton->SetSkeletonData(armData());
    skeleton->stateToAnimation["Waving"] = "wave";
    world.RunFrame();
    EXPECT_EQ(skeleton->state().GetCurrent(0), nullptr) << "no animation named Rest: nothing plays";
    animator->SetTrigger("wave");
    world.Run(3);  // into Waving, then two more quarter seconds
    auto entry = skeleton->state().GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animationName(), "wave");
    // Root turns evenly from 0 to 90 degrees, so a normalised time of 0.5 would mean 45. Reading
    // the time from the animator keeps the check independent of the frame in which the transition
    // happened.
    const float expected = animator->GetCurrentAnimatorStateInfo().normalizedTime * 90;
    EXPECT_NEAR(skeleton->skeleton().FindBone("root")->WorldRotation(), expected, 1e-3) << "posed at the animator's time";
    EXPECT_EQ(skeleton->Translate("Rest"), "");
    EXPECT_EQ(skeleton->Translate("Waving"), "wave");
}

}  // namespace
}  // namespace platform
