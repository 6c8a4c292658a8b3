#pragma once
// The 2D physics' part of the engine: the body and collider kinds for the component registry (with
// their template fields) and the physics step of every fixed step. Registering again changes nothing.
namespace platform {

void RegisterPhysicsKinds();

}  // namespace platform
