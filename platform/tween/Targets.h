#pragma once
// Target adapters for the engine kinds the platform has: transforms, rectangle transforms,
// materials, text labels, sounds, UI images, group alpha, cameras, 2D lights, scroll views and
// scene sprite renderers. Each answers a TweenTarget over the object's own shared pointer and
// throws std::invalid_argument for a destroyed object or one no shared pointer owns. An alpha is
// AlphaOf(the colour target).
//
// A new kind gets its adapter the same way, with MakeProperty over the component (TweenTarget.h).
#include <memory>
#include <string>

#include "platform/io/Assets.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SoundKit.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/TweenTarget.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Text.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Transform.h"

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
std::shared_ptr<TweenTarget<Vector4>> MaterialVectorTarget(Material& material, std::string propertyName);
// Offset and scale of a texture property.
std::shared_ptr<TweenTarget<Vector2>> MaterialTextureOffsetTarget(Material& material, std::string propertyName);
std::shared_ptr<TweenTarget<Vector2>> MaterialTextureScaleTarget(Material& material, std::string propertyName);

std::shared_ptr<TweenTarget<Color>> TextColorTarget(Text& label);

// The volume, pitch and stereo pan of a sound's source.
std::shared_ptr<TweenTarget<float>> VolumeTarget(const std::shared_ptr<Sound>& sound);
std::shared_ptr<TweenTarget<float>> PitchTarget(const std::shared_ptr<Sound>& sound);
std::shared_ptr<TweenTarget<float>> PanStereoTarget(const std::shared_ptr<Sound>& sound);

// UI images (and every graphic): colour; images: fill amount (kept in [0, 1] by the image).
std::shared_ptr<TweenTarget<Color>> GraphicColorTarget(Graphic& graphic);
std::shared_ptr<TweenTarget<float>> FillAmountTarget(Image& image);
std::shared_ptr<TweenTarget<float>> GroupAlphaTarget(GroupAlpha& group);

std::shared_ptr<TweenTarget<float>> OrthographicSizeTarget(Camera& camera);
std::shared_ptr<TweenTarget<float>> FieldOfViewTarget(Camera& camera);
std::shared_ptr<TweenTarget<Color>> BackgroundColorTarget(Camera& camera);
// The viewport rectangle as fractions of the screen, or in pixels (written back as fractions of
// the screen size of the moment; nothing is written while the screen has no size).
std::shared_ptr<TweenTarget<Rect>> CameraRectTarget(Camera& camera);
std::shared_ptr<TweenTarget<Rect>> CameraPixelRectTarget(Camera& camera);

// 2D lights: the range is the outer radius, the spot angle the outer angle.
std::shared_ptr<TweenTarget<float>> LightIntensityTarget(Light2D& light);
std::shared_ptr<TweenTarget<Color>> LightColorTarget(Light2D& light);
std::shared_ptr<TweenTarget<float>> LightRangeTarget(Light2D& light);
std::shared_ptr<TweenTarget<float>> LightSpotAngleTarget(Light2D& light);

std::shared_ptr<TweenTarget<Vector2>> NormalizedPositionTarget(ScrollView& view);

std::shared_ptr<TweenTarget<Color>> SpriteColorTarget(SpriteRenderer& sprite);

}  // namespace platform::tween
