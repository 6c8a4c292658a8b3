/*
 * Drives a skeleton and its animation state from the component's life cycle. Setting the data
 * builds both, Start queues up the opening animation and poses once, and each frame's update
 * advances the state and writes the result into the skeleton's bones. SkeletonMecanim keeps no
 * clock of its own here: it copies the animator's current state and time onto track 0 before
 * posing. The last part reads the serialized fields and registers the three component types, which
 * share one field reader.
 */
#include "platform/scene/SkeletonAnimation.h"

#include <stdexcept>

#include "platform/io/Assets.h"
#include "platform/scene/Animation.h"
#include "platform/world/FieldReader.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"

namespace platform {

SkeletonAnimation::SkeletonAnimation() { SetWantsUpdate(true); }

// Skeleton and state are built or dropped together from the same data, so Start and Tick test only
// the state before using both. New data means a new state with empty tracks; nothing restarts the
// opening animation here.
void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    if (!data) {
        skeleton_.reset();
        state_.reset();
        return;
    }
    skeleton_ = std::make_shared<Skeleton>(data);
    state_ = std::make_shared<SkeletonAnimationState>(data);
}

Skeleton& SkeletonAnimation::skeleton() {
    if (!skeleton_) throw std::logic_error(std::string(typeName()) + ": no skeleton data is set");
    return *skeleton_;
}

SkeletonAnimationState& SkeletonAnimation::state() {
    if (!state_) throw std::logic_error(std::string(typeName()) + ": no skeleton data is set");
    return *state_;
}

void SkeletonAnimation::Start() {
    if (state_ && !startingAnimation.empty()) state_->SetAnimation(0, startingAnimation, startingLoop);
    if (state_) state_->Apply(*skeleton_);
}

void SkeletonAnimation::Tick(float dt) {
    if (!state_) return;
    // Keep the state alive through its callbacks: one may replace the skeleton data.
    const auto state = state_;
    // Held for the same reason, and so that the pose goes to the skeleton built from the same data
    // as this state.
    const auto skeleton = skeleton_;
    state->Update(dt * timeScale);
    state->Apply(*skeleton);
}

void SkeletonAnimation::Update() { Tick(static_cast<float>(Time::deltaTime())); }

// States missing from the map are looked up under their own name. An empty result means no
// skeleton or no such animation, which Update takes as nothing to play.
std::string SkeletonMecanim::Translate(const std::string& state) const {
    auto it = stateToAnimation.find(state);
    const std::string& name = it != stateToAnimation.end() ? it->second : state;
    const auto skeleton = sharedSkeleton();
    return skeleton && skeleton->data().FindAnimation(name) ? name : std::string();
}

void SkeletonMecanim::Update() {
    const auto state = sharedState();
    const auto skeleton = sharedSkeleton();
    Animator* animator = gameObject()->GetComponent<Animator>();
    if (!state || !skeleton || animator == nullptr || !animator->hasController()) return;
    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo();
    const std::string animation = Translate(info.name);
    if (animation.empty()) {
        // With no tracks left, the Apply below leaves the bones in their setup pose.
        state->ClearTracks();
    } else {
        auto entry = state->GetCurrent(0);
        // Only a change of animation makes a new entry; otherwise the same one is moved along.
        if (!entry || entry->animationName() != animation) entry = state->SetAnimation(0, animation, info.loop);
        // Set on a kept entry too, since two animator states can map to one animation yet loop
        // differently. With normalizedTime 2.25 and a 2-second animation the track time is 4.5: a
        // looping entry shows 0.5, another holds at 2.
        entry->loop = info.loop;
        // At the animator's time: no time passes in the skeleton's own state.
        entry->SetTrackTime(info.normalizedTime * entry->animationEnd());
    }
    state->Apply(*skeleton);
}

namespace {

void setSkeletonFields(SkeletonAnimation& a, FieldReader& r) {
    std::shared_ptr<TextAsset> data;
    if (r.asset("skeletonData", data)) {
        if (!data) r.fail("skeletonData", "the path of a text asset");
        a.SetSkeletonData(SkeletonData::Parse(data->text(), data->path()));
    }
    r.text("animationName", a.startingAnimation);
    r.boolean("loop", a.startingLoop);
    r.number("timeScale", a.timeScale);
    r.text("sortingLayerName", a.sortingLayerName);
    r.integer("sortingOrder", a.sortingOrder);
}

}  // namespace

void AddSkeletonComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("SkeletonAnimation", [] { return std::make_shared<SkeletonAnimation>(); }, ReadFieldsWith("SkeletonAnimation", &setSkeletonFields));
    add("SkeletonGraphic", [] { return std::make_shared<SkeletonGraphic>(); }, ReadFieldsWith("SkeletonGraphic", &setSkeletonFields));
    add("SkeletonMecanim", [] { return std::make_shared<SkeletonMecanim>(); }, ReadFieldsWith("SkeletonMecanim", &setSkeletonFields));
}

}  // namespace platform
