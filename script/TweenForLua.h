#pragma once
// The tween starters the scripts call: each builds a tween of the tweening library on a target
// and returns it without starting it (scripts chain its settings, then call Start). The facade
// keeps nothing; the tweens belong to the library from then on.
//
// Transform vector starters take a transform tween from the library's pool and leave the start
// value to the library (read when the tween begins). The rotation starters read the rotation at
// the call, so a transform turned between the call and the start still tweens from where it was.
// Every other starter makes a target over the component's property and takes a value tween of its
// type from the library's factory. Same-named starters are told apart by the kind of target.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SoundKit.h"
#include "platform/tween/SplineTween.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/TweenManager.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Text.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Transform.h"

namespace tavimoor {

// The numbers are the library's own ease kinds (platform::tween::EaseType).
enum class TweenEaseType : int32_t {
    Linear = 0, SineIn, SineOut, SineInOut, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
    QuartIn, QuartOut, QuartInOut, QuintIn, QuintOut, QuintInOut, ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut, ElasticIn, ElasticOut, ElasticInOut, Punch, BackIn, BackOut, BackInOut,
    BounceIn, BounceOut, BounceInOut,
};

// The numbers are the library's loop kinds.
enum class TweenLoopType : int32_t { None = 0, RestartFromBeginning = 1, PingPong = 2 };

class TweenForLua {
public:
    using Manager = platform::tween::TweenManager;
    template <class T>
    using ValueTween = std::shared_ptr<platform::tween::ValueTween<T>>;
    using TransformTween = std::shared_ptr<platform::tween::TransformTween>;
    using SplineTween = std::shared_ptr<platform::tween::SplineTween>;
    using Vector2 = platform::Vector2;
    using Vector3 = platform::Vector3;
    using Vector4 = platform::Vector4;
    using Color = platform::Color;
    using Quaternion = platform::Quaternion;
    using Rect = platform::Rect;

    // ---- utilities ----
    static Manager& GetTweenKitInstance();
    // Numbers outside the enumeration throw std::invalid_argument.
    static platform::tween::EaseType GetTweenEaseType(TweenEaseType type);
    static platform::tween::LoopType GetTweenLoopType(TweenLoopType type);
    static std::shared_ptr<platform::tween::Spline> GetSpline(const std::vector<Vector3>& points,
                                                              bool useBezierIfPossible, bool useStraightLines);

    // ---- transforms ----
    static TransformTween PositionTo(platform::Transform& self, const Vector3& to, float duration);
    static TransformTween LocalPositionTo(platform::Transform& self, const Vector3& to, float duration);
    static TransformTween LocalScaleTo(platform::Transform& self, const Vector3& to, float duration);
    static TransformTween EulersTo(platform::Transform& self, const Vector3& to, float duration);
    static TransformTween LocalEulersTo(platform::Transform& self, const Vector3& to, float duration);
    static ValueTween<Quaternion> RotationTo(platform::Transform& self, const Quaternion& to, float duration);
    static ValueTween<Quaternion> LocalRotationTo(platform::Transform& self, const Quaternion& to, float duration);

    // ---- scene sprites ----
    static ValueTween<Color> ColorTo(platform::SpriteRenderer& self, const Color& to, float duration);
    static ValueTween<float> AlphaTo(platform::SpriteRenderer& self, float to, float duration);

    // ---- materials ----
    static ValueTween<Color> ColorTo(platform::Material& self, const Color& to, float duration,
                                     const std::string& propertyName);
    static ValueTween<float> AlphaTo(platform::Material& self, float to, float duration,
                                     const std::string& propertyName);
    static ValueTween<float> FloatTo(platform::Material& self, float to, float duration, const std::string& propertyName);
    static ValueTween<Vector4> Vector4To(platform::Material& self, const Vector4& to, float duration,
                                         const std::string& propertyName);
    static ValueTween<Vector2> TextureOffsetTo(platform::Material& self, const Vector2& to, float duration,
                                               const std::string& propertyName);
    static ValueTween<Vector2> TextureScaleTo(platform::Material& self, const Vector2& to, float duration,
                                              const std::string& propertyName);

    // ---- audio (a sound of the sound kit) ----
    static ValueTween<float> VolumeTo(const std::shared_ptr<platform::Sound>& self, float to, float duration);
    static ValueTween<float> PitchTo(const std::shared_ptr<platform::Sound>& self, float to, float duration);
    static ValueTween<float> PanStereoTo(const std::shared_ptr<platform::Sound>& self, float to, float duration);

    // ---- cameras ----
    static ValueTween<float> FieldOfViewTo(platform::Camera& self, float to, float duration);
    static ValueTween<float> OrthographicSizeTo(platform::Camera& self, float to, float duration);
    static ValueTween<Color> BackgroundColorTo(platform::Camera& self, const Color& to, float duration);
    static ValueTween<Rect> RectTo(platform::Camera& self, const Rect& to, float duration);
    static ValueTween<Rect> PixelRectTo(platform::Camera& self, const Rect& to, float duration);

    // ---- UI ----
    static ValueTween<float> AlphaTo(platform::GroupAlpha& self, float to, float duration);
    static ValueTween<float> AlphaTo(platform::Image& self, float to, float duration);
    static ValueTween<float> FillAmountTo(platform::Image& self, float to, float duration);
    static ValueTween<Color> ColorTo(platform::Image& self, const Color& to, float duration);
    static ValueTween<Vector2> AnchoredPositionTo(platform::RectTransform& self, const Vector2& to, float duration);
    static ValueTween<Vector3> AnchoredPosition3DTo(platform::RectTransform& self, const Vector3& to, float duration);
    static ValueTween<Vector2> SizeDeltaTo(platform::RectTransform& self, const Vector2& to, float duration);
    static ValueTween<Vector2> NormalizedPositionTo(platform::ScrollView& self, const Vector2& to, float duration);
    static ValueTween<Color> ColorTo(platform::Text& self, const Color& to, float duration);
    static ValueTween<float> AlphaTo(platform::Text& self, float to, float duration);

    // ---- 2D lights ----
    static ValueTween<float> IntensityTo(platform::Light2D& self, float to, float duration);
    static ValueTween<float> RangeTo(platform::Light2D& self, float to, float duration);
    static ValueTween<float> SpotAngleTo(platform::Light2D& self, float to, float duration);
    static ValueTween<Color> ColorTo(platform::Light2D& self, const Color& to, float duration);

    // ---- paths (closing comes before reversing) ----
    // splineName names a stored path of the packaged resources (see platform/tween/Spline.h).
    static SplineTween PathTo(platform::Transform& self, const std::string& splineName, bool useBezierIfPossible,
                              bool useStraightLines, bool closePath, float duration, bool reverse, bool isLocal,
                              platform::tween::SplineOrientation orientToPath);
    static SplineTween PathNodesTo(platform::Transform& self, const std::vector<Vector3>& nodes,
                                   bool useBezierIfPossible, bool useStraightLines, bool closePath, float duration,
                                   bool reverse, bool isLocal, platform::tween::SplineOrientation orientToPath);
};

}  // namespace tavimoor
