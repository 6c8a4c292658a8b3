#include "platform/scene/SkeletonAnimation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/io/Assets.h"
#include "platform/scene/Animation.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"
#include "platform/world/Time.h"

namespace platform {

SkeletonAnimation::SkeletonAnimation() { SetWantsUpdate(true); }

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
    const auto skeleton = skeleton_;
    state->Update(dt * timeScale);
    state->Apply(*skeleton);
}

void SkeletonAnimation::Update() { Tick(static_cast<float>(Time::deltaTime())); }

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
        state->ClearTracks();
    } else {
        auto entry = state->GetCurrent(0);
        if (!entry || entry->animationName() != animation) entry = state->SetAnimation(0, animation, info.loop);
        entry->loop = info.loop;
        // At the animator's time: no time passes in the skeleton's own state.
        entry->SetTrackTime(info.normalizedTime * entry->animationEnd());
    }
    state->Apply(*skeleton);
}

namespace {

void setSkeletonFields(Component& c, const nlohmann::json& f, const TemplateContext& context) {
    auto& a = dynamic_cast<SkeletonAnimation&>(c);
    const std::string type(a.typeName());
    const auto wrong = [&](const char* field, const char* expected) {
        throw std::runtime_error(type + ": \"" + field + "\" must be " + expected);
    };
    if (auto it = f.find("skeletonData"); it != f.end()) {
        auto text = std::dynamic_pointer_cast<TextAsset>(context.AssetRef(*it, AssetKind::Text));
        if (!text) wrong("skeletonData", "the path of a text asset");
        a.SetSkeletonData(SkeletonData::Parse(text->text()));
    }
    if (auto it = f.find("animationName"); it != f.end()) {
        if (!it->is_string()) wrong("animationName", "a text");
        a.startingAnimation = it->get<std::string>();
    }
    if (auto it = f.find("loop"); it != f.end()) {
        if (!it->is_boolean()) wrong("loop", "true or false");
        a.startingLoop = it->get<bool>();
    }
    if (auto it = f.find("timeScale"); it != f.end()) {
        if (!it->is_number()) wrong("timeScale", "a number");
        a.timeScale = it->get<float>();
    }
}

}  // namespace

void AddSkeletonComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("SkeletonAnimation", [] { return std::make_shared<SkeletonAnimation>(); }, setSkeletonFields);
    add("SkeletonGraphic", [] { return std::make_shared<SkeletonGraphic>(); }, setSkeletonFields);
    add("SkeletonMecanim", [] { return std::make_shared<SkeletonMecanim>(); }, setSkeletonFields);
}

}  // namespace platform
