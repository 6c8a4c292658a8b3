#pragma once
// The scene kinds as templates and scripts name them, with their template fields:
// Assets are named as templates name them, {"asset": "Assets/..."}.
//   SpriteRenderer  sprite (asset), color, sortingLayerName, sortingOrder, flipX, flipY,
//                   material (asset)
//   Light2D         lightType ("Point", "Global", ...), color, intensity, pointLightOuterRadius,
//                   pointLightInnerRadius, pointLightOuterAngle, pointLightInnerAngle
//   ParticleSystem  duration, loop, playOnAwake, startLifetime, rateOverTime, simulationSpeed
//   Animation       clips (a list of clip JSON text assets; the first is the default clip),
//                   playAutomatically
//   Animator        controller (the controller's JSON text asset; its states name their clips by
//                   project path), speed
//   Grid            cellSize [x, y, z], cellGap [x, y, z]
//   VideoPlayer     url, isLooping, playOnAwake, playbackSpeed
#include <functional>
#include <string>

#include "platform/world/ComponentRegistry.h"

namespace platform {

void AddSceneComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add);

}  // namespace platform
