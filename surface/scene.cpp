// Scene-side kinds: assets a scene draws with (sprites, materials, shaders, audio clips), renderers
// and sprite renderers, 2D lights, particle emitters, the legacy animation player and the animator.
#include "platform/io/Assets.h"
#include "platform/io/Texture2D.h"
#include "platform/scene/Animation.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/widgets/Chart.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

// Binds what a scene draws and plays: sprites, textures, materials, renderers, lights, particles,
// charts and the two animation players. Plain data is bound as fields that scripts read and write
// directly, while values a class computes or guards go through getters and setters. Lambdas step
// in where an argument may be left out, where a type must be converted, as with PNG bytes, or
// where an operator needs a callable name. Several classes build on bases registered elsewhere,
// such as Behaviour, which comes from the world's registration. Enums are registered before the
// classes whose fields use them.
void RegisterScene(bind::Module& host) {
    using namespace platform;

    // Sprites are read-only to scripts: no constructor and no setters are bound.
    host.Class<Sprite>("Sprite")
        .Base<Asset>()
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("width", &Sprite::width)
        .Property("height", &Sprite::height)
        .Property("texturePath", &Sprite::texturePath);
    // The count is cast to a signed 32-bit integer, the type these bindings also use for integers
    // coming from scripts.
    host.Class<SpriteAtlas>("SpriteAtlas")
        .Base<Asset>()
        .Property("tag", &SpriteAtlas::tag)
        .Property("spriteCount", [](const SpriteAtlas& a) { return static_cast<int32_t>(a.spriteCount()); })
        .Function("GetSprite", [](const SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); });
    // Scripts can create a texture from two integers or from PNG bytes. It derives from Object
    // directly, not from Asset as Sprite and Material do.
    host.Class<Texture2D>("Texture2D")
        .Base<Object>()
        .Constructor<int32_t, int32_t>()
        .StaticFunction("FromPng", [](const std::vector<uint8_t>& bytes) {
            // The bytes are viewed in place as characters, without a copy. The view borrows from
            // the argument, so it is valid only during this call. An empty vector gives a view of
            // length zero.
            return Texture2D::FromPng(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Function("GetPixel", &Texture2D::GetPixel)
        .Function("SetPixel", &Texture2D::SetPixel)
        .Function("GetPixels", &Texture2D::GetPixels)
        .Function("EncodeToPNG", [](const Texture2D& t) {
            // The string is kept in a local because begin and end must come from the same object;
            // calling EncodeToPNG for each would pair iterators of two different temporaries.
            const std::string png = t.EncodeToPNG();
            // The string serves as a byte container and may hold zero bytes, so it is copied over
            // its full length and not up to a terminator. Each char converts to its unsigned
            // value: the first byte of a PNG, -119 where char is signed, becomes 137.
            return std::vector<uint8_t>(png.begin(), png.end());
        });
    host.Class<AudioClip>("AudioClip").Base<Asset>().Property("length", &AudioClip::length);

    // Offers static functions only. The Material bindings below take property names as strings,
    // not the results of PropertyToID.
    host.Class<Shader>("Shader")
        .Base<Object>()
        .StaticFunction("Find", &Shader::Find)
        .StaticFunction("PropertyToID", &Shader::PropertyToID);
    // Floats and colours can be read and written by property name; for textures only the path can
    // be read.
    host.Class<Material>("Material")
        .Base<Asset>()
        .Property("shaderName", &Material::shaderName)
        .Function("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); })
        .Function("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
        .Function("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
        .Function("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
        .Function("SetColor", [](Material& m, const std::string& n, const Color& c) { m.SetColor(n, c); })
        .Function("GetTexturePath", [](const Material& m, const std::string& n) { return m.GetTexturePath(n); });

    // The two material properties differ in reading: material is fetched through a method on a
    // mutable renderer, so the read itself may change the renderer, while sharedMaterial reads the
    // member through a const reference and cannot. Writing either one ends in the same SetMaterial
    // call. The shared pointer is moved into it, which saves a reference count update.
    host.Class<Renderer>("Renderer")
        .Base<Behaviour>()
        .Field("sortingLayerName", &Renderer::sortingLayerName)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Property("material", [](Renderer& r) { return r.material(); },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetMaterial(std::move(m)); })
        .Property("sharedMaterial", [](const Renderer& r) { return r.sharedMaterial; },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetMaterial(std::move(m)); });
    // Sorting and material come from Renderer. The size has a getter only, so scripts cannot set
    // it here.
    host.Class<SpriteRenderer>("SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Property("size", &SpriteRenderer::size);

    // Registered before Light2D, whose lightType field holds one of these values.
    host.Enum<Light2DType>("Light2D.LightType", {{"Freeform", Light2DType::Freeform},
                                                 {"Sprite", Light2DType::Sprite},
                                                 {"Parametric", Light2DType::Parametric},
                                                 {"Point", Light2DType::Point},
                                                 {"Global", Light2DType::Global}});
    // All of these are plain fields: a write stores the value and runs no setter of the light, so
    // code that must react to a change has to read the fields again.
    host.Class<Light2D>("Light2D")
        .Base<Behaviour>()
        .Field("lightType", &Light2D::lightType)
        .Field("color", &Light2D::color)
        .Field("intensity", &Light2D::intensity)
        .Field("pointLightOuterRadius", &Light2D::pointLightOuterRadius)
        .Field("pointLightInnerRadius", &Light2D::pointLightInnerRadius)
        .Field("pointLightOuterAngle", &Light2D::pointLightOuterAngle)
        .Field("pointLightInnerAngle", &Light2D::pointLightInnerAngle);

    // The settings are writable fields, but the playing state is read-only: scripts change it
    // through Play, Stop, Pause and Clear. Stop() means Stop(false), so clearing along with the
    // stop has to be asked for with Stop(true).
    host.Class<ParticleSystem>("ParticleSystem")
        .Base<Behaviour>()
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("simulationSpeed", &ParticleSystem::simulationSpeed)
        .Function("Play", &ParticleSystem::Play)
        .Function("Stop", [](ParticleSystem& p, std::optional<bool> clear) { p.Stop(clear.value_or(false)); })
        .Function("Pause", &ParticleSystem::Pause)
        .Function("Clear", &ParticleSystem::Clear)
        .Function("Simulate", &ParticleSystem::Simulate)
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isEmitting", &ParticleSystem::isEmitting)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("time", &ParticleSystem::time)
        .Property("particleCount", &ParticleSystem::particleCount);

    // A plain record that scripts construct empty and then fill in, field by field.
    host.Class<ChartSeries>("ChartSeries")
        .Constructor<>()
        .Field("name", &ChartSeries::name)
        .Field("values", &ChartSeries::values)
        .Field("lineColor", &ChartSeries::lineColor)
        .Field("fillColor", &ChartSeries::fillColor);
    // The maximum is stored as written, while effectiveMaximum comes from a method and cannot be
    // assigned.
    host.Class<BaseChart>("BaseChart")
        .Base<Graphic>()
        .Field("series", &BaseChart::series)
        .Field("maximum", &BaseChart::maximum)
        .Field("axisLabels", &BaseChart::axisLabels)
        .Field("axisColor", &BaseChart::axisColor)
        .Field("labelColor", &BaseChart::labelColor)
        .Field("labelFontSize", &BaseChart::labelFontSize)
        .Property("effectiveMaximum", &BaseChart::effectiveMaximum)
        .Function("SetValues", [](BaseChart& c, int32_t index, const std::vector<float>& values) {
            // The sign must be tested before the cast below: converted to a 64-bit size_t, -1
            // would turn into 18446744073709551615 and pass for a huge index. Zero is accepted and
            // the index is handed on unshifted.
            if (index < 0) throw std::runtime_error("BaseChart.SetValues: a negative series index");
            c.SetValues(static_cast<size_t>(index), values);
        });
    // The ring count and radius fraction are settable; the axis count is computed by the chart and
    // can only be read.
    host.Class<RadarChart>("RadarChart")
        .Base<BaseChart>()
        .Field("ringCount", &RadarChart::ringCount)
        .Field("radiusFraction", &RadarChart::radiusFraction)
        .Property("axisCount", &RadarChart::axisCount);

    // Shared by AnimationClip and AnimationState, each of which has a wrapMode field of its own.
    host.Enum<WrapMode>("WrapMode", {{"Default", WrapMode::Default},
                                     {"Once", WrapMode::Once},
                                     {"Loop", WrapMode::Loop},
                                     {"PingPong", WrapMode::PingPong},
                                     {"ClampForever", WrapMode::ClampForever}});
    // FromJson is the only way bound here to make a clip. The name is passed in that call and is
    // read-only afterwards, whereas length, frame rate and wrap mode stay writable.
    host.Class<AnimationClip>("AnimationClip")
        .StaticFunction("FromJson", [](const std::string& json, const std::string& name) { return AnimationClip::FromJson(json, name); })
        .ReadOnlyField("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("frameRate", &AnimationClip::frameRate)
        .Field("wrapMode", &AnimationClip::wrapMode);
    // The name and clip of a state are fixed for scripts, and its playback values are open. Time
    // is a bare field, but normalizedTime is read and written through methods.
    host.Class<AnimationState>("AnimationState")
        .ReadOnlyField("name", &AnimationState::name)
        .ReadOnlyField("clip", &AnimationState::clip)
        .Field("time", &AnimationState::time)
        .Field("speed", &AnimationState::speed)
        .Field("weight", &AnimationState::weight)
        .Field("enabled", &AnimationState::enabled)
        .Field("wrapMode", &AnimationState::wrapMode)
        .Property("length", &AnimationState::length)
        .Property("normalizedTime", &AnimationState::normalizedTime, &AnimationState::SetNormalizedTime);
    // GetState gives scripts a named way to the C++ index operator. Note the two members that
    // differ only in case: isPlaying is a property, read without a call, and IsPlaying is a
    // function. Play without a name uses the overload that takes no arguments.
    host.Class<Animation>("Animation")
        .Base<Behaviour>()
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Function("AddClip", &Animation::AddClip)
        .Function("RemoveClip", &Animation::RemoveClip)
        .Function("GetClipCount", &Animation::GetClipCount)
        .Function("GetState", [](const Animation& a, const std::string& name) { return a[name]; })
        .Function("Play", [](Animation& a, std::optional<std::string> name) { return name ? a.Play(*name) : a.Play(); })
        .Function("CrossFade", [](Animation& a, const std::string& name, std::optional<float> fade) {
            // The fade defaults to 0.3 only when it is left out. An explicit 0 is a present value,
            // so it is passed on as 0 and not replaced.
            return a.CrossFade(name, fade.value_or(0.3f));
        })
        .Function("Stop", [](Animation& a, std::optional<std::string> name) {
            // The test is whether a name was given, not whether it has text: an empty string still
            // goes to the named overload, and only a missing argument reaches the one without a
            // name.
            if (name) a.Stop(*name);
            else a.Stop();
        })
        .Function("IsPlaying", &Animation::IsPlaying)
        .Property("isPlaying", &Animation::isPlaying);

    // Read-only to scripts and without a constructor; they obtain one from
    // Animator.GetCurrentAnimatorStateInfo.
    host.Class<AnimatorStateInfo>("AnimatorStateInfo")
        .Function("IsName", &AnimatorStateInfo::IsName)
        .ReadOnlyField("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .ReadOnlyField("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .ReadOnlyField("length", &AnimatorStateInfo::length)
        .ReadOnlyField("speed", &AnimatorStateInfo::speed)
        .ReadOnlyField("loop", &AnimatorStateInfo::loop);
    // Play starts at 0 when no time is given. CrossFade is bound as a bare member pointer, which
    // carries no C++ default arguments, so unlike Animation.CrossFade it gets no fallback value
    // from a lambda here.
    host.Class<Animator>("Animator")
        .Base<Behaviour>()
        .StaticFunction("StringToHash", &Animator::StringToHash)
        .Function("SetController", [](Animator& a, const std::string& json) { a.SetController(json); })
        .Field("speed", &Animator::speed)
        .Function("Play", [](Animator& a, const std::string& state, std::optional<float> t) { a.Play(state, t.value_or(0)); })
        .Function("CrossFade", &Animator::CrossFade)
        .Function("GetCurrentAnimatorStateInfo", [](const Animator& a, std::optional<int32_t> layer) {
            // With no layer given, layer 0 is queried.
            return a.GetCurrentAnimatorStateInfo(layer.value_or(0));
        })
        .Function("SetBool", &Animator::SetBool)
        .Function("GetBool", &Animator::GetBool)
        .Function("SetFloat", &Animator::SetFloat)
        .Function("GetFloat", &Animator::GetFloat)
        .Function("SetInteger", &Animator::SetInteger)
        .Function("GetInteger", &Animator::GetInteger)
        .Function("SetTrigger", &Animator::SetTrigger)
        .Function("ResetTrigger", &Animator::ResetTrigger);
}

}  // namespace tavimoor::surface
