#pragma once
// The skeletal animation runtime: skeleton data read from a JSON asset, skeletons whose bone poses
// are computed each frame, and animation states with tracks, queued entries, mixing and events.
//
// Skeleton data (a text asset, JSON):
//   { "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 1, "y": 0,
//                  "rotation": 0, "scaleX": 1, "scaleY": 1, "length": 1 } ],
//     "animations": { "wave": { "bones": { "arm": {
//         "rotate":    [ { "time": 0, "value": 0 }, { "time": 1, "value": 90 } ],
//         "translate": [ { "time": 0, "x": 0, "y": 0 }, ... ],
//         "scale":     [ { "time": 0, "x": 1, "y": 1 }, ... ] } },
//       "events": [ { "time": 0.5, "name": "step", "int": 0, "float": 0, "string": "" } ] } } }
//   "slots": [ { "name": "arm", "bone": "arm", "color": [1, 1, 1, 1], "attachment": "paw" } ],
//   "attachments": { "arm": { "paw": { "image": "Assets/Spine/paw.png", "x": 0.5, "y": 0,
//       "rotation": 0, "scaleX": 1, "scaleY": 1, "width": 1, "height": 0.4, "color": [1, 1, 1, 1] } } }
// Bones come parents first. Slots are in draw order (the first drawn first, below the others);
// each holds the region attachment it shows (none when "attachment" is absent): an image
// stretched over a width × height rectangle centred at (x, y) of its bone, rotated and scaled
// there, tinted by the slot's colour times its own. Keys are in time order; a key with "curve": "stepped" holds its value
// until the next key, others interpolate linearly (rotations the short way round). Animated values
// are relative to the setup pose: rotations and translations are added to it, scales multiply it.
// An animation lasts until its last key or event, or "duration" when given.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct BoneData {
    std::string name;
    int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

// A region attachment: an image on a rectangle placed in its bone's space.
struct RegionAttachmentData {
    std::string name;
    std::string image;  // the project path of a PNG
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 1, height = 1;
    Color color{1, 1, 1, 1};
};

struct SlotData {
    std::string name;
    int32_t bone = 0;
    Color color{1, 1, 1, 1};
    std::string attachment;  // shown in the setup pose ("" for none)
    std::vector<RegionAttachmentData> attachments;

    const RegionAttachmentData* FindAttachment(std::string_view name) const;
};

struct SkeletonEventData {
    float time = 0;
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct AnimationData {
    struct Key {
        float time = 0;
        float a = 0, b = 0;  // value, or x and y
        bool stepped = false;
    };
    struct BoneTimelines {
        int32_t bone = 0;
        std::vector<Key> rotate, translate, scale;
    };
    std::string name;
    float duration = 0;
    std::vector<BoneTimelines> bones;
    std::vector<SkeletonEventData> events;  // in time order
};

class SkeletonData {
public:
    // Throws std::runtime_error naming what is wrong (malformed JSON, an unknown parent or bone, keys
    // out of order, a missing field of the wrong type). `file`, when known, names the source in the
    // error about a document nested too deep.
    static std::shared_ptr<SkeletonData> Parse(std::string_view json, std::string_view file = {});

    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<AnimationData>& animations() const { return animations_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    int32_t FindBone(std::string_view name) const;
    int32_t FindSlot(std::string_view name) const;
    const AnimationData* FindAnimation(std::string_view name) const;

private:
    std::vector<BoneData> bones_;
    std::vector<AnimationData> animations_;
    std::vector<SlotData> slots_;
};

// A bone's pose: local values relative to its parent, and the world transform they make.
struct Bone {
    const BoneData* data = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform (in the skeleton's space): [a b; c d] and the position.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    float WorldRotation() const;  // degrees
    Vector2 LocalToWorld(Vector2 local) const;
};

// What a slot shows: its colour and its attachment (nullptr for none).
struct Slot {
    const SlotData* data = nullptr;
    Color color{1, 1, 1, 1};
    const RegionAttachmentData* attachment = nullptr;
};

class Skeleton : public std::enable_shared_from_this<Skeleton> {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    Bone* FindBone(std::string_view name);
    // The slots in draw order.
    const std::vector<Slot>& slots() const { return slots_; }
    // Shows the slot's attachment of that name ("" for none); false when either is unknown.
    bool SetAttachment(std::string_view slot, std::string_view attachment);
    // Bones to their setup values (the animation state does this before every pose).
    void SetToSetupPose();
    // Slots to their setup colours and attachments.
    void SetSlotsToSetupPose();
    // Recomputes every bone's world transform from the local values, parents first.
    void UpdateWorldTransform();

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
};

struct SkeletonEvent {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float time = 0;
};

class SkeletonAnimationState;

// One animation playing on a track. The state owns entries; scripts hold them by shared handle.
class TrackEntry : public std::enable_shared_from_this<TrackEntry> {
public:
    const std::string& animationName() const { return animation_->name; }
    int32_t trackIndex() const { return track_; }
    bool loop = false;
    float timeScale = 1;
    // Seconds over which this entry fades in from the one it replaced (0: at once).
    float mixDuration = 0;
    // Seconds to wait on the track before this entry starts (queued entries).
    float delay = 0;
    float trackTime() const { return trackTime_; }
    // Places the entry at a track time without passing through what lies between (no events or
    // completions are raised): for a driver that decides the time itself.
    void SetTrackTime(float t) { trackTime_ = t < 0 ? 0 : t; }
    // The animation time: the track time, wrapped for a looping entry, held at the end otherwise.
    float animationTime() const;
    float animationEnd() const { return animation_->duration; }
    bool IsComplete() const { return trackTime_ >= animation_->duration; }

    std::function<void(TrackEntry&)> Start, End, Complete;
    std::function<void(TrackEntry&, const SkeletonEvent&)> Event;

private:
    friend class SkeletonAnimationState;
    const AnimationData* animation_ = nullptr;
    int32_t track_ = 0;
    float trackTime_ = 0;
    float mixTime_ = 0;
    int32_t completedLoops_ = 0;
    bool started_ = false;
    std::shared_ptr<TrackEntry> mixingFrom_;
};

class SkeletonAnimationState : public std::enable_shared_from_this<SkeletonAnimationState> {
public:
    explicit SkeletonAnimationState(std::shared_ptr<const SkeletonData> data);

    float timeScale = 1;
    // The mix duration new entries get.
    float defaultMix = 0;

    // Replaces what plays on the track (mixing from it over the entry's mixDuration). Throws
    // std::runtime_error for an animation the data does not have, or a negative track.
    std::shared_ptr<TrackEntry> SetAnimation(int32_t track, std::string_view name, bool loop);
    // Queues an animation after the track's last entry; delay counts from that entry's end when it
    // does not loop, or from its start when it loops. On an empty track it starts after the delay.
    std::shared_ptr<TrackEntry> AddAnimation(int32_t track, std::string_view name, bool loop, float delay);
    std::shared_ptr<TrackEntry> GetCurrent(int32_t track) const;
    void ClearTrack(int32_t track);
    void ClearTracks();
    int32_t trackCount() const { return static_cast<int32_t>(tracks_.size()); }

    // Advances every track by dt seconds (times their time scales), starting queued entries and
    // raising start, event, complete and end callbacks in time order, on the caller's thread.
    void Update(float dt);
    // Poses the skeleton: its setup pose, then each track in order (a higher track overrides what a
    // lower one keyed), mixing entries that fade in. World transforms are updated.
    void Apply(Skeleton& skeleton) const;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::vector<std::shared_ptr<TrackEntry>> queue;
    };
    std::shared_ptr<TrackEntry> makeEntry(int32_t track, std::string_view name, bool loop);
    Track& track(int32_t index);
    void advance(const std::shared_ptr<TrackEntry>& entry, float dt, std::vector<std::function<void()>>& due);
    void end(std::shared_ptr<TrackEntry> entry, std::vector<std::function<void()>>& due);

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
};

}  // namespace platform
