// Skeletal animation: the scene and UI skeleton components, their animation state with tracks and
// track entries (callbacks are Lua functions, called on the main thread during the frame), and the
// posed bones a renderer reads.
#include "platform/io/Assets.h"
#include "platform/scene/Skeleton.h"
#include "platform/scene/SkeletonAnimation.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

// A script usually enters through SkeletonAnimation: SetSkeletonData supplies the parsed data,
// AnimationState then gives access to the tracks, and Skeleton to the pose. The types those
// objects hand out are registered before the component.
void RegisterSkeleton(bind::Module& host) {
    using namespace platform;

    // HasAnimation compares the pointer from FindAnimation with null and returns a bool, so
    // scripts can test for an animation without receiving the animation object itself.
    host.Class<SkeletonData>("SkeletonData")
        .StaticFunction("Parse", [](const std::string& json) { return SkeletonData::Parse(json); })
        .Function("FindBone", [](const SkeletonData& d, const std::string& name) { return d.FindBone(name); })
        .Function("HasAnimation", [](const SkeletonData& d, const std::string& name) { return d.FindAnimation(name) != nullptr; });

    // Bones are handed out as copies of their pose at the call.
    host.Class<Skeleton>("Skeleton")
        .Function("FindBone", [](Skeleton& s, const std::string& name) -> std::optional<Bone> {
            // The pointer refers to the bone inside the skeleton and is null when no bone has that
            // name, so it must be tested before it is read.
            const Bone* b = s.FindBone(name);
            // Dereferencing copies the bone, so a script that sets x on the result does not move
            // the skeleton. The optional is written out in full because a plain Bone and
            // std::nullopt have no common type for the conditional operator.
            return b ? std::optional<Bone>(*b) : std::nullopt;
        })
        .Property("boneCount", [](const Skeleton& s) { return static_cast<int32_t>(s.bones().size()); })
        .Function("SetToSetupPose", &Skeleton::SetToSetupPose)
        .Function("UpdateWorldTransform", &Skeleton::UpdateWorldTransform);

    // The local pose fields can be written and the world position cannot. Writing x does not
    // recompute worldX, which is a separate stored value. The name is not part of the pose: it is
    // read through the data pointer, which a copied bone still shares with its source.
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

    // A callback can read the event's values but cannot change them, since the fields are all
    // bound read-only.
    host.Class<SkeletonEvent>("Skeleton.Event")
        .ReadOnlyField("name", &SkeletonEvent::name)
        .ReadOnlyField("intValue", &SkeletonEvent::intValue)
        .ReadOnlyField("floatValue", &SkeletonEvent::floatValue)
        .ReadOnlyField("stringValue", &SkeletonEvent::stringValue)
        .ReadOnlyField("time", &SkeletonEvent::time);

    // The times are exposed through getters, so a script moves the playback position with
    // SetTrackTime and not by assigning trackTime. Start, End, Complete and Event are fields, not
    // functions: a script assigns its callback to them, and a second assignment replaces the
    // first.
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

    // The timeScale here is separate from the one on a single track entry and the one on the
    // component, so a script that changes the speed has to pick the level it means.
    host.Class<SkeletonAnimationState>("Skeleton.AnimationState")
        .Field("timeScale", &SkeletonAnimationState::timeScale)
        .Field("defaultMix", &SkeletonAnimationState::defaultMix)
        .Function("SetAnimation", [](SkeletonAnimationState& s, int32_t track, const std::string& name, bool loop) {
            // The lambda has no written return type, so it returns by value. If SetAnimation were
            // changed to return a reference, scripts would receive a copy unless the type were
            // spelled out here.
            return s.SetAnimation(track, name, loop);
        })
        .Function("AddAnimation", [](SkeletonAnimationState& s, int32_t track, const std::string& name, bool loop, float delay) {
            // The lambda gives delay no default value, so the parameter is part of this form;
            // SetAnimation above has none.
            return s.AddAnimation(track, name, loop, delay);
        })
        .Function("GetCurrent", &SkeletonAnimationState::GetCurrent)
        .Function("ClearTrack", &SkeletonAnimationState::ClearTrack)
        .Function("ClearTracks", &SkeletonAnimationState::ClearTracks)
        .Property("trackCount", &SkeletonAnimationState::trackCount);

    // SetSkeletonData is registered twice under one name, and the kind of the argument, asset or
    // string, selects the form.
    host.Class<SkeletonAnimation>("SkeletonAnimation")
        .Base<Component>()
        // From a text asset holding the JSON, or the JSON text itself.
        .Function("SetSkeletonData", [](SkeletonAnimation& a, const TextAsset* asset) {
            // The asset comes as a pointer and may be null, so it is tested before text() is
            // called on it. The message names the script-side function so that the failing call
            // can be recognized.
            if (asset == nullptr) throw std::runtime_error("SkeletonAnimation.SetSkeletonData: no text asset");
            // Parsing finishes before the component is touched. If Parse throws, SetSkeletonData
            // is not called and the component keeps the data it had.
            a.SetSkeletonData(SkeletonData::Parse(asset->text()));
        })
        .Function("SetSkeletonData", [](SkeletonAnimation& a, const std::string& json) { a.SetSkeletonData(SkeletonData::Parse(json)); })
        .Property("valid", &SkeletonAnimation::valid)
        .Property("AnimationState", &SkeletonAnimation::sharedState)
        .Property("Skeleton", &SkeletonAnimation::sharedSkeleton)
        .Field("timeScale", &SkeletonAnimation::timeScale)
        .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
        .Field("startingLoop", &SkeletonAnimation::startingLoop);
    // No members of its own are added; what scripts use on it comes from the SkeletonAnimation
    // base, including anything added to that chain later.
    host.Class<SkeletonGraphic>("SkeletonGraphic").Base<SkeletonAnimation>();
    // It shares the base's members in the same way and adds one field and one function.
    host.Class<SkeletonMecanim>("SkeletonMecanim")
        .Base<SkeletonAnimation>()
        .Field("stateToAnimation", &SkeletonMecanim::stateToAnimation)
        .Function("Translate", &SkeletonMecanim::Translate);
}

}  // namespace tavimoor::surface
