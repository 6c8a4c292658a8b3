#pragma once
// The scene kinds' part of the engine: renderers, lights, particles, animation, skeletons, grids
// and video for the component registry (with their template fields), and the sound stage of the
// frame. Registering again changes nothing.
namespace platform {

void RegisterSceneKinds();

}  // namespace platform
