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
//   BaseChart, RadarChart  maximum, color, axisColor, labelColor, labelFontSize, axisLabels [texts],
//                   series [{name, values [numbers], lineColor, fillColor}]; RadarChart also
//                   ringCount, radiusFraction
//   Animator        controller (the controller's JSON text asset; its states name their clips by
//                   project path), speed
#include <functional>
#include <string>

#include "platform/ComponentRegistry.h"

namespace platform {

void AddSceneComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add);

}  // namespace platform
