#pragma once
// Skeletons in the scene (SkeletonAnimation) and in the user interface (SkeletonGraphic): a
// component that holds a skeleton and its animation state, advances the state by the frame's game
// time and poses the skeleton every frame. The component is a renderer, sorted with the scene's
// others: it draws its slots' attachments on the posed bones, whose world transforms are in the
// object's local space (it reads them and never changes them).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/Renderer.h"
#include "platform/scene/Skeleton.h"
#include "platform/world/Component.h"
#include "platform/world/ComponentRegistry.h"

namespace platform {

class SkeletonAnimation : public Renderer {
public:
    SkeletonAnimation();
    std::string_view typeName() const override { return "SkeletonAnimation"; }

    // Sets the skeleton data (parsed from a JSON text); a new skeleton and state replace the old.
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
    bool valid() const { return skeleton_ != nullptr; }
    // Throw std::logic_error while no skeleton data is set.
    Skeleton& skeleton();
    SkeletonAnimationState& state();
    // The same, shared (nullptr while no data is set), for holders that outlive a data change.
    std::shared_ptr<Skeleton> sharedSkeleton() const { return skeleton_; }
    std::shared_ptr<SkeletonAnimationState> sharedState() const { return state_; }

    // The first animation to set on track 0 when the component starts, and whether it loops.
    std::string startingAnimation;
    bool startingLoop = true;
    // Multiplies the frame time given to the state.
    float timeScale = 1;
    // Advances the state by dt seconds and poses the skeleton (the frame loop calls it with the
    // frame's game time).
    void Tick(float dt);

protected:
    void Start() override;
    void Update() override;

private:
    std::shared_ptr<Skeleton> skeleton_;
    std::shared_ptr<SkeletonAnimationState> state_;
};

class SkeletonGraphic : public SkeletonAnimation {
public:
    std::string_view typeName() const override { return "SkeletonGraphic"; }
};

// A skeleton driven by the Animator on the same object: each frame its translator maps the
// animator's current state to an animation (by the state's name unless `stateToAnimation` names
// another), which plays on track 0 at the state's normalized time, looping when the state loops.
// The state machine decides; the skeleton follows, so its own state is not advanced by time.
class SkeletonMecanim : public SkeletonAnimation {
public:
    std::string_view typeName() const override { return "SkeletonMecanim"; }
    std::map<std::string, std::string> stateToAnimation;
    // The animation for a state name ("" when the skeleton has none of that name).
    std::string Translate(const std::string& state) const;

protected:
    void Update() override;
};

// Both components for the component registry. Template fields: "skeletonData" (the project path
// of the JSON text asset), "animationName" (the starting animation), "loop", "timeScale".
void AddSkeletonComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add);

}  // namespace platform
