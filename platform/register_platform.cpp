/*
 * Calls the widget, scene, physics and tween registration functions in that order and keeps no
 * state of its own.
 */
#include "platform/register_platform.h"

#include "platform/physics/register_physics.h"
#include "platform/scene/register_scene.h"
#include "platform/tween/register_tween.h"
#include "platform/widgets/register_widgets.h"

namespace platform {

void RegisterPlatformKinds() {
    RegisterWidgetKinds();
    RegisterSceneKinds();
    RegisterPhysicsKinds();
    tween::RegisterTweenKinds();
}

}  // namespace platform
