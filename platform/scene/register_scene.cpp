/*
 * Registers the scene and skeleton component types, then a frame stage that ticks the current
 * World's sound kit and lets it sleep while it has nothing to do.
 */
#include "platform/scene/register_scene.h"

#include "platform/core/RunContext.h"
#include "platform/scene/SceneFields.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/scene/SoundKit.h"
#include "platform/world/FrameStage.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform {

void RegisterSceneKinds() {
    const auto add = [](std::string name, ComponentFactory factory, FieldSetter setter) {
        ComponentRegistry::Register(std::move(name), std::move(factory), std::move(setter));
    };
    AddSceneComponentTypes(add);
    AddSkeletonComponentTypes(add);
    // Sound in real time, after LateUpdate (what scripts started this frame counts).
    FrameStages::Register({
        .name = "Sound",
        .order = frame_order::kLateUpdate + 10,
        .run = [](World& world) {
            SoundKit& kit = SoundKit::Instance();
            // The kit gets both the step and the clock: the step times effects when there is no
            // output, the clock tells an output how far to mix.
            kit.Tick(Time::unscaledDeltaTime(), Time::realtimeSinceStartup(), world.focused());
            // Asked after Tick, so sounds that ended in this frame no longer keep the stage awake.
            if (kit.idle()) kit.DozeInRun();
        },
        .needs = RunContext::SlotIdOf<SoundKit>(),
    });
}

}  // namespace platform
