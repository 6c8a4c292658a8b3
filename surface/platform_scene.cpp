// The scene's kinds: the grid, the video player, shaders, renderers and sprite renderers, 2D
// lights, particle emitters, the legacy animation player and the animator, skeletal animation,
// and the sound kit's sounds, which audio tweens take.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Grid.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/Skeleton.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/scene/SoundKit.h"
#include "platform/scene/VideoPlayer.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

// Publishes the scene components and the records they work with. The pattern throughout is that
// settings are writable fields, while values the component computes while running are read-only
// properties.
void RegisterPlatformScene(bind::Module& host) {
    // Declared first and named, so it stays alive across every chain in this function.
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    host.Class<Grid>("Grid")
        .Base<Component>()
        .Field("cellSize", &Grid::cellSize)
        .Field("cellGap", &Grid::cellGap)
        .Function("CellToWorld", &Grid::CellToWorld)
        .Function("WorldToCell", &Grid::WorldToCell)
        .Function("GetCellCenterWorld", &Grid::GetCellCenterWorld)
        .Function("CellToLocal", &Grid::CellToLocal)
        .Function("LocalToCell", &Grid::LocalToCell);

    // The stand-in player: a real clock and events, no pictures (see VideoPlayer.h).
    host.Enum<VideoSource>("VideoSource", {{"VideoClip", VideoSource::VideoClip}, {"Url", VideoSource::Url}});
    // Only length and frame rate are given at construction; the two remaining members start at 0,
    // and width and height can be set afterwards as fields. The frame count is converted to
    // double, which holds whole numbers exactly up to 2^53.
    host.Class<VideoClip>("VideoClip")
        .Constructor([](double length, double frameRate) { return VideoClip{length, frameRate, 0, 0}; })
        .Field("length", &VideoClip::length)
        .Field("frameRate", &VideoClip::frameRate)
        .Field("width", &VideoClip::width)
        .Field("height", &VideoClip::height)
        .Property("frameCount", [](const VideoClip& c) { return static_cast<double>(c.frameCount()); });
    // The four event members at the end are writable fields, so a script installs a handler by
    // assigning to them. Time can be set, which makes it the way to seek, while frame can only be
    // read. The frame count is given as a double, as for VideoClip.
    host.Class<VideoPlayer>("VideoPlayer")
        .Base<Behaviour>()
        .Field("source", &VideoPlayer::source)
        .Field("clip", &VideoPlayer::clip)
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Function("Prepare", &VideoPlayer::Prepare)
        .Function("Play", &VideoPlayer::Play)
        .Function("Pause", &VideoPlayer::Pause)
        .Function("Stop", &VideoPlayer::Stop)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPaused", &VideoPlayer::isPaused)
        .Property("time", &VideoPlayer::time, &VideoPlayer::SetTime)
        .Property("frame", &VideoPlayer::frame)
        .Property("frameCount", [](const VideoPlayer& p) { return static_cast<double>(p.frameCount()); })
        .Property("length", &VideoPlayer::length)
        .Property("width", &VideoPlayer::width)
        .Property("height", &VideoPlayer::height)
        .Field("prepareCompleted", &VideoPlayer::prepareCompleted)
        .Field("started", &VideoPlayer::started)
        .Field("loopPointReached", &VideoPlayer::loopPointReached)
        .Field("errorReceived", &VideoPlayer::errorReceived);

    // Has no constructor entry; scripts obtain a shader through Find.
    host.Class<Shader>("Shader")
        .Base<Object>()
        .StaticFunction("Find", &Shader::Find)
        .StaticFunction("PropertyToID", &Shader::PropertyToID);

    // Reading material calls a function on a non-const renderer, whereas reading sharedMaterial
    // only copies the pointer held in the field, so the two reads are not interchangeable. Writing
    // is the same for both: each setter ends in SetMaterial. The setters take their shared_ptr by
    // value and move it on, so the renderer becomes an owner of the material without an extra
    // reference count change.
    host.Class<Renderer>("Renderer")
        .Base<Behaviour>()
        .Field("sortingLayerName", &Renderer::sortingLayerName)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Property("material", [](Renderer& r) { return r.material(); },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetMaterial(std::move(m)); })
        .Property("sharedMaterial", [](const Renderer& r) { return r.sharedMaterial; },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetMaterial(std::move(m)); });
    // Adds the sprite, its tint and the flips to what Renderer offers. The size has no setter, so
    // a script cannot stretch a sprite through it.
    host.Class<SpriteRenderer>("SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Property("size", &SpriteRenderer::size);

    // The script name is dotted, so scripts look for it under Light2D, while the C++ enum is
    // Light2DType. Renaming the string breaks scripts without any compile error.
    host.Enum<Light2DType>("Light2D.LightType", {{"Freeform", Light2DType::Freeform},
                                                 {"Sprite", Light2DType::Sprite},
                                                 {"Parametric", Light2DType::Parametric},
                                                 {"Point", Light2DType::Point},
                                                 {"Global", Light2DType::Global}});
    // All members are plain fields, so a write stores the value directly and no setter checks or
    // reacts to it, for instance when an inner radius is larger than the outer one.
    host.Class<Light2D>("Light2D")
        .Base<Behaviour>()
        .Field("lightType", &Light2D::lightType)
        .Field("color", &Light2D::color)
        .Field("intensity", &Light2D::intensity)
        .Field("pointLightOuterRadius", &Light2D::pointLightOuterRadius)
        .Field("pointLightInnerRadius", &Light2D::pointLightInnerRadius)
        .Field("pointLightOuterAngle", &Light2D::pointLightOuterAngle)
        .Field("pointLightInnerAngle", &Light2D::pointLightInnerAngle);

    host.Enum<ParticleSpace>("ParticleSystem.SimulationSpace", {{"Local", ParticleSpace::Local}, {"World", ParticleSpace::World}});
    // Derives from Renderer, so sorting and materials work as for a sprite. Stop without an
    // argument passes false for clear; a script that wants that flag set calls Stop(true), or uses
    // the separate Clear. The playback states, the time and the particle count are read-only and
    // change only through the functions and the running simulation.
    host.Class<ParticleSystem>("ParticleSystem")
        .Base<Renderer>()
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("simulationSpeed", &ParticleSystem::simulationSpeed)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("spreadAngle", &ParticleSystem::spreadAngle)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("sprite", &ParticleSystem::sprite)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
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

    // Listed ahead of AnimationClip and AnimationState, which both carry a wrapMode field.
    host.Enum<WrapMode>("WrapMode", {{"Default", WrapMode::Default},
                                     {"Once", WrapMode::Once},
                                     {"Loop", WrapMode::Loop},
                                     {"PingPong", WrapMode::PingPong},
                                     {"ClampForever", WrapMode::ClampForever}});
    // FromJson is the way to make a clip here and needs both the text and a name. The name cannot
    // be changed afterwards, but length, frame rate and wrap mode can.
    host.Class<AnimationClip>("AnimationClip")
        .StaticFunction("FromJson", [](const std::string& json, const std::string& name) { return AnimationClip::FromJson(json, name); })
        .ReadOnlyField("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("frameRate", &AnimationClip::frameRate)
        .Field("wrapMode", &AnimationClip::wrapMode);
    // The name and clip are fixed, while time, speed, weight and the rest are live fields. Writing
    // normalizedTime goes through a setter, unlike time, which is stored directly.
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
    // GetState stands in for the C++ index operator, which a script cannot call by that name. Play
    // picks between the two C++ overloads depending on whether a name was given. The function
    // IsPlaying and the property isPlaying are two separate members that differ only in the case
    // of the first letter, so a slip in spelling yields the wrong one.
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
            // A fade left out becomes 0.3, so CrossFade(name) is the same call as CrossFade(name,
            // 0.3). An instant switch has to pass 0 explicitly.
            return a.CrossFade(name, fade.value_or(0.3f));
        })
        .Function("Stop", [](Animation& a, std::optional<std::string> name) {
            // With a name only that animation is addressed; without one the argument-less overload
            // is called. An if is used instead of a conditional expression because no result is
            // passed back to the script.
            if (name) a.Stop(*name);
            else a.Stop();
        })
        .Function("IsPlaying", &Animation::IsPlaying)
        .Property("isPlaying", &Animation::isPlaying);

    // A read-only record, so a script that waits for a state to advance must fetch it again
    // through GetCurrentAnimatorStateInfo instead of watching an old one.
    host.Class<AnimatorStateInfo>("AnimatorStateInfo")
        .Function("IsName", &AnimatorStateInfo::IsName)
        .ReadOnlyField("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .ReadOnlyField("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .ReadOnlyField("length", &AnimatorStateInfo::length)
        .ReadOnlyField("speed", &AnimatorStateInfo::speed)
        .ReadOnlyField("loop", &AnimatorStateInfo::loop);
    // SetController takes the controller as JSON text. Play starts at time 0 unless a script gives
    // a time. CrossFade is bound by member pointer, and default arguments are not part of a
    // pointer's type in C++; that is why a member with optional arguments, such as Play, needs a
    // lambda with std::optional parameters. Parameters are written and read by type, with separate
    // functions for bools, floats, integers and triggers.
    host.Class<Animator>("Animator")
        .Base<Behaviour>()
        .StaticFunction("StringToHash", &Animator::StringToHash)
        .Function("SetController", [](Animator& a, const std::string& json) { a.SetController(json); })
        .Field("speed", &Animator::speed)
        .Function("Play", [](Animator& a, const std::string& state, std::optional<float> t) { a.Play(state, t.value_or(0)); })
        .Function("CrossFade", &Animator::CrossFade)
        .Function("GetCurrentAnimatorStateInfo", [](const Animator& a, std::optional<int32_t> layer) {
            // An omitted layer means layer 0.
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

    // Skeletal animation: the scene and UI skeleton components, their animation state with tracks
    // and track entries (callbacks are Lua functions, called on the main thread during the frame),
    // and the posed bones a renderer reads.
    host.Class<SkeletonData>("SkeletonData")
        .StaticFunction("Parse", [](const std::string& json) { return SkeletonData::Parse(json); })
        .Function("FindBone", [](const SkeletonData& d, const std::string& name) { return d.FindBone(name); })
        .Function("HasAnimation", [](const SkeletonData& d, const std::string& name) { return d.FindAnimation(name) != nullptr; });

    // Bones are handed out as copies of their pose at the call.
    host.Class<Skeleton>("Skeleton")
        .Function("FindBone", [](Skeleton& s, const std::string& name) -> std::optional<Bone> {
            // The pointer refers to a bone inside the skeleton and is null when no bone has that
            // name. It is not handed to the script, which could hold it longer than the skeleton
            // lives.
            const Bone* b = s.FindBone(name);
            // Copies the bone, or gives an empty optional if there is none, so scripts should
            // check the result before using it. Because it is a copy, setting x on it leaves the
            // skeleton's own bone where it was, and a later pose is seen only by calling FindBone
            // again. The first branch names its optional type so that both branches of the
            // conditional convert to one type.
            return b ? std::optional<Bone>(*b) : std::nullopt;
        })
        .Property("boneCount", [](const Skeleton& s) { return static_cast<int32_t>(s.bones().size()); })
        .Function("SetToSetupPose", &Skeleton::SetToSetupPose)
        .Function("SetSlotsToSetupPose", &Skeleton::SetSlotsToSetupPose)
        .Function("SetAttachment", [](Skeleton& s, const std::string& slot, const std::string& attachment) {
            return s.SetAttachment(slot, attachment);
        })
        .Function("UpdateWorldTransform", &Skeleton::UpdateWorldTransform);

    // The name is read through the bone's data pointer, which a copy shares with the bone it was
    // taken from, so that data must still exist when a script asks for the name. The local values
    // are writable and the world ones are not; on a copy from FindBone, writes stay in the copy.
    host.Class<Bone>("Skeleton.Bone")
        .Property("name", [](const Bone& b) { return b.data->name; })
        .Field("x", &Bone::x)
        .Field("y", &Bone::y)
        .Field("rotation", &Bone::rotation)
        .Field("scaleX", &Bone::scaleX)
        .Field("scaleY", &Bone::scaleY)
        .ReadOnlyField("worldX", &Bone::worldX)
        .ReadOnlyField("worldY", &Bone::worldY)
        .Property("worldRotation", &Bone::WorldRotation)
        .Function("LocalToWorld", &Bone::LocalToWorld);

    // What an event handler can look at. It carries an integer, a float and a string side by side,
    // and nothing here says which of them is meaningful, so the script has to know that from the
    // event's name.
    host.Class<SkeletonEvent>("Skeleton.Event")
        .ReadOnlyField("name", &SkeletonEvent::name)
        .ReadOnlyField("intValue", &SkeletonEvent::intValue)
        .ReadOnlyField("floatValue", &SkeletonEvent::floatValue)
        .ReadOnlyField("stringValue", &SkeletonEvent::stringValue)
        .ReadOnlyField("time", &SkeletonEvent::time);

    // Start, End, Complete and Event are writable fields, so a script sets a callback by
    // assignment. The track time is read as a property but changed through the SetTrackTime
    // function; assigning to trackTime has no setter to reach. Loop, time scale, mix duration and
    // delay are stored directly.
    host.Class<TrackEntry>("Skeleton.TrackEntry")
        .Property("animationName", &TrackEntry::animationName)
        .Property("trackIndex", &TrackEntry::trackIndex)
        .Field("loop", &TrackEntry::loop)
        .Field("timeScale", &TrackEntry::timeScale)
        .Field("mixDuration", &TrackEntry::mixDuration)
        .Field("delay", &TrackEntry::delay)
        .Property("trackTime", &TrackEntry::trackTime)
        .Property("animationTime", &TrackEntry::animationTime)
        .Property("animationEnd", &TrackEntry::animationEnd)
        .Function("IsComplete", &TrackEntry::IsComplete)
        .Function("SetTrackTime", &TrackEntry::SetTrackTime)
        .Field("Start", &TrackEntry::Start)
        .Field("End", &TrackEntry::End)
        .Field("Complete", &TrackEntry::Complete)
        .Field("Event", &TrackEntry::Event);

    // Controls playback by track index. SetAnimation and AddAnimation both take the track, the
    // animation's name and the loop flag, and AddAnimation also takes a delay. The time scale here
    // belongs to the whole state, apart from the one that each track entry has.
    host.Class<SkeletonAnimationState>("Skeleton.AnimationState")
        .Field("timeScale", &SkeletonAnimationState::timeScale)
        .Field("defaultMix", &SkeletonAnimationState::defaultMix)
        .Function("SetAnimation", [](SkeletonAnimationState& s, int32_t track, const std::string& name, bool loop) {
            // All three arguments are required; in particular the loop flag has no default.
            return s.SetAnimation(track, name, loop);
        })
        .Function("AddAnimation", [](SkeletonAnimationState& s, int32_t track, const std::string& name, bool loop, float delay) {
            // The delay must be given as well, so a script with no special wish passes 0. Whatever
            // the C++ call returns is passed on to the script.
            return s.AddAnimation(track, name, loop, delay);
        })
        .Function("GetCurrent", &SkeletonAnimationState::GetCurrent)
        .Function("ClearTrack", &SkeletonAnimationState::ClearTrack)
        .Function("ClearTracks", &SkeletonAnimationState::ClearTracks)
        .Property("trackCount", &SkeletonAnimationState::trackCount);

    // SetSkeletonData has two overloads told apart by argument type, an asset or a string.
    // AnimationState and Skeleton come from accessors whose names begin with shared, and both are
    // read-only: a script works on the objects it gets and cannot replace them.
    host.Class<SkeletonAnimation>("SkeletonAnimation")
        .Base<Renderer>()
        // From a text asset holding the JSON, or the JSON text itself.
        .Function("SetSkeletonData", [](SkeletonAnimation& a, const TextAsset* asset) {
            // Checked first because the next line dereferences the pointer. The script gets an
            // error that names the call instead of a crash, for example when a load gave no asset.
            if (asset == nullptr) throw std::runtime_error("SkeletonAnimation.SetSkeletonData: no text asset");
            // The asset's path goes to Parse along with its text, which the string overload cannot
            // supply. Parsing runs before the component's function is entered, so if Parse throws,
            // SetSkeletonData is not called and the component keeps the data it had.
            a.SetSkeletonData(SkeletonData::Parse(asset->text(), asset->path()));
        })
        .Function("SetSkeletonData", [](SkeletonAnimation& a, const std::string& json) { a.SetSkeletonData(SkeletonData::Parse(json)); })
        .Property("valid", &SkeletonAnimation::valid)
        .Property("AnimationState", &SkeletonAnimation::sharedState)
        .Property("Skeleton", &SkeletonAnimation::sharedSkeleton)
        .Field("timeScale", &SkeletonAnimation::timeScale)
        .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
        .Field("startingLoop", &SkeletonAnimation::startingLoop);
    // Adds no members of its own; everything a script uses on it is registered on
    // SkeletonAnimation, so a member added there shows up here too.
    host.Class<SkeletonGraphic>("SkeletonGraphic").Base<SkeletonAnimation>();
    // Inherits all of SkeletonAnimation and adds a writable stateToAnimation field beside the
    // Translate function.
    host.Class<SkeletonMecanim>("SkeletonMecanim")
        .Base<SkeletonAnimation>()
        .Field("stateToAnimation", &SkeletonMecanim::stateToAnimation)
        .Function("Translate", &SkeletonMecanim::Translate);

    // Every member goes through the sound's source, so nothing is cached here: a write to volume
    // or pitch changes the source at once, and a read shows what the source holds then, even if
    // something else changed it. An audio tween can therefore drive these properties frame by
    // frame. Scripts cannot construct a sound.
    host.Class<Sound>("SoundKit.Sound")
        .Property("volume", [](const Sound& s) { return s.source().volume; }, [](Sound& s, float v) { s.source().volume = v; })
        .Property("pitch", [](const Sound& s) { return s.source().pitch; }, [](Sound& s, float v) { s.source().pitch = v; })
        .Property("panStereo", [](const Sound& s) { return s.source().panStereo; },
                  [](Sound& s, float v) { s.source().panStereo = v; })
        .Property("loop", [](const Sound& s) { return s.source().loop; }, [](Sound& s, bool v) { s.source().loop = v; })
        .Property("mute", [](const Sound& s) { return s.source().mute; }, [](Sound& s, bool v) { s.source().mute = v; })
        .Property("isPlaying", [](const Sound& s) { return s.source().isPlaying(); })
        .Function("Pause", [](Sound& s) { s.source().Pause(); })
        .Function("Resume", [](Sound& s) { s.source().Resume(); })
        .Function("Stop", [](Sound& s) { s.source().Stop(); });
    // All functions are static and fetch SoundKit::Instance() at each call, so scripts never hold
    // the kit itself and no lambda keeps a reference to it.
    host.Class<SoundKit>("SoundKit")
        .StaticFunction("PlaySE", [](std::shared_ptr<AudioClip> clip, std::optional<float> volume) {
            // The volume defaults to 1. The clip is taken as a shared_ptr and moved into the kit's
            // call, so ownership is passed along without another copy of the pointer.
            return SoundKit::Instance().PlaySE(std::move(clip), volume.value_or(1));
        })
        .StaticFunction("PlayBGM", [](std::shared_ptr<AudioClip> clip, std::optional<float> volume) {
            // Has the same arguments and default as PlaySE, but StopBGM exists for this kind only;
            // effects have no matching stop function here besides StopAll.
            return SoundKit::Instance().PlayBGM(std::move(clip), volume.value_or(1));
        })
        .StaticFunction("StopAll", [] { SoundKit::Instance().StopAll(); })
        .StaticFunction("StopBGM", [] { SoundKit::Instance().StopBGM(); });
}

}  // namespace tavimoor::surface
