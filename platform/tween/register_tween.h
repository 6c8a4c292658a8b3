#pragma once
// The tweens' part of the engine: the stage that advances the run's tween manager once a frame,
// after LateUpdate and the sound. Registering again changes nothing.
namespace platform::tween {

void RegisterTweenKinds();

}  // namespace platform::tween
