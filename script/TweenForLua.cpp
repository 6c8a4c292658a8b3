/*
 * Implements the tween starters for scripts as thin wrappers over four helpers in the anonymous
 * namespace. A typical starter wraps one component property in a target and hands it to make,
 * which binds target, end value and duration to a value tween; transforms and paths have helpers
 * of their own. Each helper calls Init before it returns, so the caller receives a tween that is
 * set up but not started. The shared state is the TweenManager singleton, which supplies the value
 * and transform tweens. End values and durations pass through unchecked; only the two enum
 * converters validate their input here.
 */
#include "script/TweenForLua.h"

#include <stdexcept>
#include <string>

#include "platform/tween/Targets.h"

namespace tavimoor {

namespace tw = platform::tween;

namespace {

// T is deduced from both the target and the end value, and the two must agree exactly. A colour
// target with a float end value does not compile, which catches a starter wired to the wrong
// target.
template <class T>
std::shared_ptr<tw::ValueTween<T>> make(std::shared_ptr<tw::TweenTarget<T>> target, const T& to, float duration) {
    auto t = tw::TweenManager::Instance().TakeValueTween<T>();
    // The target is moved in, so the local pointer is empty after this line.
    t->Init(std::move(target), to, duration);
    return t;
}

// Needs no target object: the property tag tells the tween which vector of the transform to drive.
std::shared_ptr<tw::TransformTween> transformTween(platform::Transform& self, tw::TransformProperty property,
                                                   const platform::Vector3& to, float duration) {
    auto t = tw::TweenManager::Instance().TakeTransformTween();
    t->Init(self, property, to, duration);
    return t;
}

// Reads the start rotation through the same target the tween will drive, so start and end are in
// the same space, local or not. If the transform stands at 10 degrees at the call and is turned to
// 40 before Start, the tween still begins at 10.
std::shared_ptr<tw::ValueTween<platform::Quaternion>> rotationTween(platform::Transform& self, bool local,
                                                                    const platform::Quaternion& to, float duration) {
    auto target = tw::RotationTarget(self, local);
    platform::Quaternion now;
    // Must come before make, because the target is moved away there and the pointer is then empty.
    target->TryGet(now);  // alive: RotationTarget refuses a destroyed transform
    auto t = make(std::move(target), to, duration);
    // Set after make, which has already run Init, so the captured rotation is laid over a fully
    // set up tween.
    t->SetFrom(now);
    return t;
}

// Takes the spline by value, so closing and reversing change this call's own object and not one
// the caller holds.
std::shared_ptr<tw::SplineTween> pathTween(platform::Transform& self, tw::Spline spline, bool closePath, float duration,
                                           bool reverse, bool isLocal, tw::SplineOrientation orient) {
    // With both flags set, Reverse acts on the path as already closed. Swapping the two lines
    // would close a path that begins at the other end: A, B, C would be closed around C instead of
    // A.
    if (closePath) spline.ClosePath();
    if (reverse) spline.Reverse();
    // Made directly, not taken from the TweenManager as the other helpers do.
    auto t = std::make_shared<tw::SplineTween>();
    // The spline moves into shared ownership for the tween; the local one must not be used after
    // this.
    t->Init(self, std::make_shared<tw::Spline>(std::move(spline)), duration, isLocal, orient);
    return t;
}

}  // namespace

// The same singleton that make and transformTween draw from, returned by reference, so no
// ownership passes to the caller.
TweenForLua::Manager& TweenForLua::GetTweenKitInstance() { return tw::TweenManager::Instance(); }

// Converts by number, not by name: QuadIn is 4 here and becomes the library's 4. Reordering either
// enumeration alone would silently select another curve.
tw::EaseType TweenForLua::GetTweenEaseType(TweenEaseType type) {
    // An int32_t enumeration can hold any 32-bit number, so the check comes before the cast. The
    // library decides which numbers are valid.
    if (!tw::IsEaseType(static_cast<int32_t>(type)))
        throw std::invalid_argument("no ease type " + std::to_string(static_cast<int32_t>(type)));
    return static_cast<tw::EaseType>(type);
}

tw::LoopType TweenForLua::GetTweenLoopType(TweenLoopType type) {
    const auto n = static_cast<int32_t>(type);
    // The limits are written out here, so a new loop kind needs this line changed too. As it
    // stands 2 (PingPong) passes, while 3 and -1 throw.
    if (n < 0 || n > 2) throw std::invalid_argument("no loop type " + std::to_string(n));
    return static_cast<tw::LoopType>(type);
}

// Returns the spline as built from the points, neither closed nor reversed.
std::shared_ptr<tw::Spline> TweenForLua::GetSpline(const std::vector<Vector3>& points, bool useBezierIfPossible,
                                                   bool useStraightLines) {
    return std::make_shared<tw::Spline>(points, useBezierIfPossible, useStraightLines);
}

// The five vector starters from here on differ only in the property tag they pass.
TweenForLua::TransformTween TweenForLua::PositionTo(platform::Transform& s, const Vector3& to, float d) {
    return transformTween(s, tw::TransformProperty::Position, to, d);
}
TweenForLua::TransformTween TweenForLua::LocalPositionTo(platform::Transform& s, const Vector3& to, float d) {
    return transformTween(s, tw::TransformProperty::LocalPosition, to, d);
}
TweenForLua::TransformTween TweenForLua::LocalScaleTo(platform::Transform& s, const Vector3& to, float d) {
    return transformTween(s, tw::TransformProperty::LocalScale, to, d);
}
// Takes angles as a Vector3 through transformTween, so its start value is read when the tween
// begins, whereas RotationTo fixes its start at the call.
TweenForLua::TransformTween TweenForLua::EulersTo(platform::Transform& s, const Vector3& to, float d) {
    return transformTween(s, tw::TransformProperty::Eulers, to, d);
}
TweenForLua::TransformTween TweenForLua::LocalEulersTo(platform::Transform& s, const Vector3& to, float d) {
    return transformTween(s, tw::TransformProperty::LocalEulers, to, d);
}
// The false flag is the only difference from LocalRotationTo.
TweenForLua::ValueTween<platform::Quaternion> TweenForLua::RotationTo(platform::Transform& s, const Quaternion& to,
                                                                      float d) {
    return rotationTween(s, false, to, d);
}
TweenForLua::ValueTween<platform::Quaternion> TweenForLua::LocalRotationTo(platform::Transform& s,
                                                                           const Quaternion& to, float d) {
    return rotationTween(s, true, to, d);
}

TweenForLua::ValueTween<platform::Color> TweenForLua::ColorTo(platform::SpriteRenderer& s, const Color& to, float d) {
    return make(tw::SpriteColorTarget(s), to, d);
}
// AlphaOf turns the colour target into a float target, so T becomes float in make and matches the
// end value. The other AlphaTo starters on colours do the same.
TweenForLua::ValueTween<float> TweenForLua::AlphaTo(platform::SpriteRenderer& s, float to, float d) {
    return make(tw::AlphaOf(tw::SpriteColorTarget(s)), to, d);
}

// The property name p goes to the target as given; nothing here checks that the material has it.
TweenForLua::ValueTween<platform::Color> TweenForLua::ColorTo(platform::Material& s, const Color& to, float d,
                                                              const std::string& p) {
    return make(tw::MaterialColorTarget(s, p), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::AlphaTo(platform::Material& s, float to, float d, const std::string& p) {
    return make(tw::AlphaOf(tw::MaterialColorTarget(s, p)), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::FloatTo(platform::Material& s, float to, float d, const std::string& p) {
    return make(tw::MaterialFloatTarget(s, p), to, d);
}
TweenForLua::ValueTween<platform::Vector4> TweenForLua::Vector4To(platform::Material& s, const Vector4& to, float d,
                                                                  const std::string& p) {
    return make(tw::MaterialVectorTarget(s, p), to, d);
}
TweenForLua::ValueTween<platform::Vector2> TweenForLua::TextureOffsetTo(platform::Material& s, const Vector2& to,
                                                                        float d, const std::string& p) {
    return make(tw::MaterialTextureOffsetTarget(s, p), to, d);
}
TweenForLua::ValueTween<platform::Vector2> TweenForLua::TextureScaleTo(platform::Material& s, const Vector2& to,
                                                                       float d, const std::string& p) {
    return make(tw::MaterialTextureScaleTarget(s, p), to, d);
}

// Sounds come as shared pointers, not references. Nothing here dereferences them, so an empty
// pointer reaches the target function as it is.
TweenForLua::ValueTween<float> TweenForLua::VolumeTo(const std::shared_ptr<platform::Sound>& s, float to, float d) {
    return make(tw::VolumeTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::PitchTo(const std::shared_ptr<platform::Sound>& s, float to, float d) {
    return make(tw::PitchTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::PanStereoTo(const std::shared_ptr<platform::Sound>& s, float to, float d) {
    return make(tw::PanStereoTarget(s), to, d);
}

TweenForLua::ValueTween<float> TweenForLua::FieldOfViewTo(platform::Camera& s, float to, float d) {
    return make(tw::FieldOfViewTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::OrthographicSizeTo(platform::Camera& s, float to, float d) {
    return make(tw::OrthographicSizeTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Color> TweenForLua::BackgroundColorTo(platform::Camera& s, const Color& to, float d) {
    return make(tw::BackgroundColorTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Rect> TweenForLua::RectTo(platform::Camera& s, const Rect& to, float d) {
    return make(tw::CameraRectTarget(s), to, d);
}
// Takes the same Rect type as RectTo but drives a different camera property, so the compiler
// cannot notice the two being mixed up.
TweenForLua::ValueTween<platform::Rect> TweenForLua::PixelRectTo(platform::Camera& s, const Rect& to, float d) {
    return make(tw::CameraPixelRectTarget(s), to, d);
}

// The group's alpha is already a float target, so it needs no AlphaOf, unlike the Image overload
// below.
TweenForLua::ValueTween<float> TweenForLua::AlphaTo(platform::GroupAlpha& s, float to, float d) {
    return make(tw::GroupAlphaTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::AlphaTo(platform::Image& s, float to, float d) {
    return make(tw::AlphaOf(tw::GraphicColorTarget(s)), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::FillAmountTo(platform::Image& s, float to, float d) {
    return make(tw::FillAmountTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Color> TweenForLua::ColorTo(platform::Image& s, const Color& to, float d) {
    return make(tw::GraphicColorTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Vector2> TweenForLua::AnchoredPositionTo(platform::RectTransform& s,
                                                                           const Vector2& to, float d) {
    return make(tw::AnchoredPositionTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Vector3> TweenForLua::AnchoredPosition3DTo(platform::RectTransform& s,
                                                                             const Vector3& to, float d) {
    return make(tw::AnchoredPosition3DTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Vector2> TweenForLua::SizeDeltaTo(platform::RectTransform& s, const Vector2& to,
                                                                    float d) {
    return make(tw::SizeDeltaTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Vector2> TweenForLua::NormalizedPositionTo(platform::ScrollView& s,
                                                                             const Vector2& to, float d) {
    return make(tw::NormalizedPositionTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Color> TweenForLua::ColorTo(platform::Text& s, const Color& to, float d) {
    return make(tw::TextColorTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::AlphaTo(platform::Text& s, float to, float d) {
    return make(tw::AlphaOf(tw::TextColorTarget(s)), to, d);
}

TweenForLua::ValueTween<float> TweenForLua::IntensityTo(platform::Light2D& s, float to, float d) {
    return make(tw::LightIntensityTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::RangeTo(platform::Light2D& s, float to, float d) {
    return make(tw::LightRangeTarget(s), to, d);
}
TweenForLua::ValueTween<float> TweenForLua::SpotAngleTo(platform::Light2D& s, float to, float d) {
    return make(tw::LightSpotAngleTarget(s), to, d);
}
TweenForLua::ValueTween<platform::Color> TweenForLua::ColorTo(platform::Light2D& s, const Color& to, float d) {
    return make(tw::LightColorTarget(s), to, d);
}

// The stored path is loaded during this call, not at Start, so an exception from Load leaves
// before any tween is made.
TweenForLua::SplineTween TweenForLua::PathTo(platform::Transform& self, const std::string& splineName,
                                             bool useBezierIfPossible, bool useStraightLines, bool closePath,
                                             float duration, bool reverse, bool isLocal,
                                             tw::SplineOrientation orientToPath) {
    return pathTween(self, tw::Spline::Load(splineName, useBezierIfPossible, useStraightLines), closePath, duration,
                     reverse, isLocal, orientToPath);
}

// Builds a new spline from the nodes, so closing or reversing leaves the caller's list unchanged.
// Keep the argument order when editing: the flags are plain bools, and two swapped ones still
// compile.
TweenForLua::SplineTween TweenForLua::PathNodesTo(platform::Transform& self, const std::vector<Vector3>& nodes,
                                                  bool useBezierIfPossible, bool useStraightLines, bool closePath,
                                                  float duration, bool reverse, bool isLocal,
                                                  tw::SplineOrientation orientToPath) {
    return pathTween(self, tw::Spline(nodes, useBezierIfPossible, useStraightLines), closePath, duration, reverse,
                     isLocal, orientToPath);
}

}  // namespace tavimoor
