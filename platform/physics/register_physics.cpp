/*
 * Connects 2D physics to the component registry and the frame loop: templates can then create its
 * components, and a fixed-step stage advances the simulation by the fixed delta time.
 */
#include "platform/physics/register_physics.h"

#include "platform/core/RunContext.h"

#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/world/FrameStage.h"
#include "platform/world/Time.h"

namespace platform {

void RegisterPhysicsKinds() {
    // The lambda takes its arguments by value, so it can move them on into the registry.
    AddPhysicsComponentTypes([](std::string name, ComponentFactory factory, FieldSetter setter) {
        ComponentRegistry::Register(std::move(name), std::move(factory), std::move(setter));
    });
    // Only once a body or collider made the run's physics scene.
    FrameStages::Register({
        .name = "Physics 2D",
        .run = [](World&) { Physics2D::Simulate(Time::fixedDeltaTime()); },
        .needs = RunContext::SlotIdOf<PhysicsScene2D>(),
        .clock = FrameStage::Clock::FixedStep,
    });
}

}  // namespace platform
