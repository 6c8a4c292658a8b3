#pragma once
// Target adapters for the engine kinds the platform has: transforms, rectangle transforms,
// materials, text labels and sounds. Each answers a TweenTarget over the object's own shared
// pointer and throws std::invalid_argument for a destroyed object or one no shared pointer owns.
//
// Kinds not here yet (scene sprites, images, group alpha, cameras, lights, scroll views, audio
// source pitch and pan, material vectors and texture offset/scale) get theirs the same way, with
// MakeProperty over the component (see TweenTarget.h), when the component exists.
#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/RectTransform.h"
#include "platform/SoundKit.h"
#include "platform/Text.h"
#include "platform/Transform.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/TweenTarget.h"

namespace platform::tween {

// Position, local position, scale or (world or local) Euler angles.
std::shared_ptr<TweenTarget<Vector3>> TransformTarget(Transform& transform, TransformProperty property);
// The world rotation, or the local one.
std::shared_ptr<TweenTarget<Quaternion>> RotationTarget(Transform& transform, bool local);

std::shared_ptr<TweenTarget<Vector2>> AnchoredPositionTarget(RectTransform& rect);
// The anchored position with the local z as third component.
std::shared_ptr<TweenTarget<Vector3>> AnchoredPosition3DTarget(RectTransform& rect);
std::shared_ptr<TweenTarget<Vector2>> SizeDeltaTarget(RectTransform& rect);

// Material properties by name; a property the material lacks reads as white / 0 and is created
// by the first write.
std::shared_ptr<TweenTarget<Color>> MaterialColorTarget(Material& material, std::string propertyName);
std::shared_ptr<TweenTarget<float>> MaterialFloatTarget(Material& material, std::string propertyName);

std::shared_ptr<TweenTarget<Color>> TextColorTarget(Text& label);

// The volume of a sound's source.
std::shared_ptr<TweenTarget<float>> VolumeTarget(const std::shared_ptr<Sound>& sound);

}  // namespace platform::tween
