#pragma once
// The 2D physics components as templates and scripts name them, with their template fields:
//   Rigidbody2D        bodyType ("Dynamic", "Kinematic", "Static"), mass, gravityScale, drag,
//                      angularDrag, freezeRotation, simulated, velocity [x, y]
//   BoxCollider2D      size [w, h], and every collider's isTrigger, offset [x, y], friction,
//                      bounciness, enabled
//   CircleCollider2D   radius
//   PolygonCollider2D  points [[x, y], ...] (3 to 8, convex)
#include <functional>
#include <string>

#include "platform/world/ComponentRegistry.h"

namespace platform {

// Hands every physics component type to `add` (the component registry fills its table with it).
void AddPhysicsComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add);

}  // namespace platform
