/*
 * Reads skeleton JSON into shared, constant SkeletonData, poses a Skeleton from it and plays its
 * animations on numbered tracks. Parse checks names and turns bone references into indices, which
 * the posing code then uses without looking names up again. A SkeletonAnimationState keeps a
 * current entry, an optional fading one and a queue for each track. Each frame, Update moves time
 * on and collects the callbacks, then Apply writes the pose into a Skeleton and refreshes its
 * world transforms. Callbacks are gathered in a list and run after the tracks have changed, since
 * they may call back into the state.
 */
#include "platform/scene/Skeleton.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"

namespace platform {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;

using json = nlohmann::json;

// Adds the common prefix to parse errors. Being noreturn, it lets callers use a value straight
// after the check that guards it.
[[noreturn]] void bad(const std::string& what) { throw std::runtime_error("skeleton data: " + what); }

// The fallback stands in for a missing key only; a key present with another type, null included,
// is an error.
float number(const json& object, const char* key, float fallback, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number()) bad(where + ": \"" + key + "\" must be a number");
    return it->get<float>();
}

// `required` is about absence: an empty text that is present passes either way.
std::string text(const json& object, const char* key, const std::string& where, bool required) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) bad(where + ": \"" + key + "\" is missing");
        return {};
    }
    if (!it->is_string()) bad(where + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

// Where a bone sits in its parent, or an attachment in its bone.
template <class T>
void placement(const json& object, const std::string& where, T& out) {
    out.x = number(object, "x", 0, where);
    out.y = number(object, "y", 0, where);
    out.rotation = number(object, "rotation", 0, where);
    // Scales default to 1 and the other fields to 0, so an object that gives none of them
    // coincides with its parent.
    out.scaleX = number(object, "scaleX", 1, where);
    out.scaleY = number(object, "scaleY", 1, where);
}

// A missing colour is white, which leaves a tint unchanged. The four numbers are taken as they
// are, without clamping.
Color color(const json& object, const std::string& where) {
    auto it = object.find("color");
    if (it == object.end()) return {1, 1, 1, 1};
    if (!it->is_array() || it->size() != 4 || !std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); }))
        bad(where + ": \"color\" must be [r, g, b, a]");
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

// `slots` is the list inside `data`, so FindSlot sees each slot as soon as it is pushed. The check
// for duplicates and the attachment lookup below both depend on that. The bones must have been
// read before.
void readSlots(const json& root, const SkeletonData& data, std::vector<SlotData>& slots) {
    // The conditional yields a temporary, which the const reference keeps alive to the end of the
    // function.
    const json& list = root.contains("slots") ? root["slots"] : json::array();
    if (!list.is_array()) bad("\"slots\" must be a list");
    for (const json& s : list) {
        if (!s.is_object()) bad("a slot must be an object");
        SlotData slot;
        slot.name = text(s, "name", "slot", true);
        const std::string where = "slot " + slot.name;
        if (data.FindSlot(slot.name) >= 0) bad(where + " is listed twice");
        const std::string bone = text(s, "bone", where, true);
        slot.bone = data.FindBone(bone);
        if (slot.bone < 0) bad(where + ": no bone " + bone);
        slot.color = color(s, where);
        slot.attachment = text(s, "attachment", where, false);
        slots.push_back(std::move(slot));
    }
    const json& attachments = root.contains("attachments") ? root["attachments"] : json::object();
    if (!attachments.is_object()) bad("\"attachments\" must be an object");
    for (const auto& [slotName, byName] : attachments.items()) {
        const int32_t index = data.FindSlot(slotName);
        if (index < 0) bad("attachments: no slot " + slotName);
        if (!byName.is_object()) bad("attachments of slot " + slotName + " must be an object");
        SlotData& slot = slots[static_cast<size_t>(index)];
        for (const auto& [name, a] : byName.items()) {
            const std::string where = "attachment " + name + " of slot " + slotName;
            if (!a.is_object()) bad(where + " must be an object");
            RegionAttachmentData r;
            r.name = name;
            r.image = text(a, "image", where, true);
            placement(a, where, r);
            r.width = number(a, "width", 1, where);
            r.height = number(a, "height", 1, where);
            r.color = color(a, where);
            slot.attachments.push_back(std::move(r));
        }
    }
    // Checked last, because a slot names its starting attachment before the attachments have been
    // read. An empty name means the slot starts with none.
    for (const SlotData& slot : slots)
        if (!slot.attachment.empty() && slot.FindAttachment(slot.attachment) == nullptr)
            bad("slot " + slot.name + ": no attachment " + slot.attachment);
}

// Reads one timeline. With `pair` the key's x and y go into a and b; otherwise "value" goes into
// a. The fallback is the neutral value of the timeline: 0 for rotate and translate, 1 for scale.
std::vector<AnimationData::Key> keys(const json& list, bool pair, float fallback, const std::string& where) {
    if (!list.is_array()) bad(where + " must be a list of keys");
    std::vector<AnimationData::Key> out;
    for (const json& k : list) {
        if (!k.is_object()) bad(where + ": a key must be an object");
        AnimationData::Key key;
        key.time = number(k, "time", 0, where);
        // Equal times are allowed and make a jump: with keys at 0, 1 and 1, time 1 takes the later
        // of the two. The search in sample needs this order.
        if (!out.empty() && key.time < out.back().time) bad(where + ": keys are out of time order");
        if (pair) {
            key.a = number(k, "x", fallback, where);
            key.b = number(k, "y", fallback, where);
        } else {
            key.a = number(k, "value", fallback, where);
        }
        // Just the text "stepped" holds a key's value; another curve value leaves the key linear.
        if (auto c = k.find("curve"); c != k.end()) key.stepped = c->is_string() && c->get<std::string>() == "stepped";
        out.push_back(key);
    }
    return out;
}

// The value of a timeline at time t: the first key before it, the last after it, linear (or held)
// between. Rotations take the short way between keys.
void sample(const std::vector<AnimationData::Key>& keys, float t, bool angle, float& a, float& b) {
    // The list must not be empty, which applyAnimation checks before it calls.
    if (t <= keys.front().time) {
        a = keys.front().a;
        b = keys.front().b;
        return;
    }
    if (t >= keys.back().time) {
        a = keys.back().a;
        b = keys.back().b;
        return;
    }
    // Finds the first key later than t. As t lies strictly between the first and last key times
    // here, both that key and the one before it exist.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const auto& k) { return v < k.time; });
    const auto& k1 = *next;
    const auto& k0 = *(next - 1);
    if (k0.stepped || k1.time <= k0.time) {
        a = k0.a;
        b = k0.b;
        return;
    }
    const float u = (t - k0.time) / (k1.time - k0.time);
    float da = k1.a - k0.a;
    // Brings the difference into the half turn either way: from 350 to 10 it is -340, which
    // becomes 20, so halfway gives 360 instead of 180.
    if (angle) da -= 360.0f * std::round(da / 360.0f);
    a = k0.a + da * u;
    b = k0.b + (k1.b - k0.b) * u;
}

// Blends along the shorter arc: from 170 to -170 at alpha 0.5 the difference -340 becomes 20 and
// the result is 180.
float mixAngle(float from, float to, float alpha) {
    float d = to - from;
    d -= 360.0f * std::round(d / 360.0f);
    return from + d * alpha;
}

// Blends the animation at `time` over the pose the skeleton already has; alpha 1 replaces it and 0
// leaves it. Parts without a timeline stay untouched. Bone indices come from the animation's data,
// so the skeleton must have the same bone order.
void applyAnimation(const AnimationData& animation, float time, float alpha, Skeleton& skeleton) {
    for (const auto& timelines : animation.bones) {
        Bone& bone = skeleton.bones()[static_cast<size_t>(timelines.bone)];
        const BoneData& setup = *bone.data;
        float a = 0, b = 0;
        if (!timelines.rotate.empty()) {
            sample(timelines.rotate, time, true, a, b);
            bone.rotation = mixAngle(bone.rotation, setup.rotation + a, alpha);
        }
        if (!timelines.translate.empty()) {
            sample(timelines.translate, time, false, a, b);
            // Keys are offsets from the setup pose: setup x 10 with key 5 aims at 15, and a bone
            // at 10 with alpha 0.5 moves to 12.5.
            bone.x += (setup.x + a - bone.x) * alpha;
            bone.y += (setup.y + b - bone.y) * alpha;
        }
        if (!timelines.scale.empty()) {
            sample(timelines.scale, time, false, a, b);
            // Scale keys multiply the setup scale, so 1 is neutral: setup 2 with key 1.5 aims at
            // 3.
            bone.scaleX += (setup.scaleX * a - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * b - bone.scaleY) * alpha;
        }
    }
}

}  // namespace

// ---- data ---------------------------------------------------------------------------------------

std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view source, std::string_view file) {
    // Runs on the raw text, before the JSON parser sees it.
    CheckJsonDepth(source, file.empty() ? std::string("skeleton data") : "skeleton data " + std::string(file));
    json root;
    try {
        root = json::parse(source);
    } catch (const json::exception& e) {
        // Malformed text reaches the caller as the same std::runtime_error as the other data
        // errors.
        bad(std::string("malformed JSON: ") + e.what());
    }
    if (!root.is_object()) bad("the document must be an object");
    auto data = std::make_shared<SkeletonData>();
    // Bone names to indices while reading: a lookup per bone and per timeline must not scan the
    // list, or a skeleton of many bones takes quadratic time.
    std::unordered_map<std::string, int32_t> index;
    const auto find = [&](const std::string& name) {
        auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    };
    const json& bones = root.contains("bones") ? root["bones"] : json::array();
    if (!bones.is_array()) bad("\"bones\" must be a list");
    for (const json& b : bones) {
        if (!b.is_object()) bad("a bone must be an object");
        BoneData bone;
        bone.name = text(b, "name", "bone", true);
        const std::string where = "bone " + bone.name;
        if (find(bone.name) >= 0) bad(where + " is listed twice");
        const std::string parent = text(b, "parent", where, false);
        if (!parent.empty()) {
            // Looks among the bones read so far, and a bone is entered after this check, so it
            // cannot be its own parent and no cycle can form. UpdateWorldTransform needs this
            // order, parents first.
            bone.parent = find(parent);
            if (bone.parent < 0) bad(where + ": parent " + parent + " is not listed before it");
        }
        placement(b, where, bone);
        bone.length = number(b, "length", 0, where);
        // The list's size before the push is the new bone's index. The name must be copied here,
        // because the next line moves the bone away.
        index.emplace(bone.name, static_cast<int32_t>(data->bones_.size()));
        data->bones_.push_back(std::move(bone));
    }
    // Slots name bones, so the bone list has to be complete by now.
    readSlots(root, *data, data->slots_);
    if (auto it = root.find("animations"); it != root.end()) {
        if (!it->is_object()) bad("\"animations\" must be an object");
        for (const auto& [name, a] : it->items()) {
            const std::string where = "animation " + name;
            if (!a.is_object()) bad(where + " must be an object");
            AnimationData animation;
            animation.name = name;
            // The latest key or event time, used as the duration when none is given: a last key at
            // 1.2 and an event at 1.5 give 1.5.
            float last = 0;
            if (auto bt = a.find("bones"); bt != a.end()) {
                if (!bt->is_object()) bad(where + ": \"bones\" must be an object");
                for (const auto& [boneName, t] : bt->items()) {
                    AnimationData::BoneTimelines timelines;
                    timelines.bone = find(boneName);
                    if (timelines.bone < 0) bad(where + ": no bone " + boneName);
                    const std::string tw = where + " bone " + boneName;
                    if (t.contains("rotate")) timelines.rotate = keys(t["rotate"], false, 0, tw + " rotate");
                    if (t.contains("translate")) timelines.translate = keys(t["translate"], true, 0, tw + " translate");
                    if (t.contains("scale")) timelines.scale = keys(t["scale"], true, 1, tw + " scale");
                    for (const auto* k : {&timelines.rotate, &timelines.translate, &timelines.scale})
                        if (!k->empty()) last = std::max(last, k->back().time);
                    animation.bones.push_back(std::move(timelines));
                }
            }
            if (auto ev = a.find("events"); ev != a.end()) {
                if (!ev->is_array()) bad(where + ": \"events\" must be a list");
                for (const json& e : *ev) {
                    SkeletonEventData event;
                    event.time = number(e, "time", 0, where + " event");
                    event.name = text(e, "name", where + " event", true);
                    event.intValue = static_cast<int32_t>(number(e, "int", 0, where + " event"));
                    event.floatValue = number(e, "float", 0, where + " event");
                    event.stringValue = text(e, "string", where + " event", false);
                    last = std::max(last, event.time);
                    animation.events.push_back(std::move(event));
                }
                // Callbacks are raised in list order, so events go by time; the stable sort keeps
                // events of equal time in the order of the file.
                std::stable_sort(animation.events.begin(), animation.events.end(),
                                 [](const auto& x, const auto& y) { return x.time < y.time; });
            }
            // A duration in the file wins over the computed one, even when it is shorter than the
            // last key's time.
            animation.duration = number(a, "duration", last, where);
            if (animation.duration < 0) bad(where + ": \"duration\" must not be negative");
            data->animations_.push_back(std::move(animation));
        }
    }
    return data;
}

// Scans the list; the index it returns also fits a Skeleton's bones, which are laid out in the
// same order.
int32_t SkeletonData::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t SkeletonData::FindSlot(std::string_view name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// The pointer leads into this slot's list, so it holds only while the data lives unchanged.
const RegionAttachmentData* SlotData::FindAttachment(std::string_view name) const {
    for (const auto& a : attachments)
        if (a.name == name) return &a;
    return nullptr;
}

// TrackEntry stores this pointer, so the data must outlive the entry's use; the animation state
// shares ownership of it.
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// ---- skeleton -----------------------------------------------------------------------------------

float Bone::WorldRotation() const { return std::atan2(c, a) / kDegToRad; }

// (a, c) is where the bone's x axis points in the world and (b, d) its y axis. They date from the
// last UpdateWorldTransform, so call that after changing a bone.
Vector2 Bone::LocalToWorld(Vector2 local) const { return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY}; }

// Bones and slots mirror the data's lists index by index and point into them, which is why the
// skeleton shares ownership of the data. The world transforms come last because they are worked
// out from the setup pose.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    if (!data_) throw std::invalid_argument("Skeleton: no skeleton data");
    bones_.resize(data_->bones().size());
    for (size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones()[i];
    slots_.resize(data_->slots().size());
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots()[i];
    SetToSetupPose();
    SetSlotsToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    const int32_t i = data_->FindBone(name);
    return i < 0 ? nullptr : &bones_[static_cast<size_t>(i)];
}

// Kept apart from the bones' reset: Apply resets bones on each call, while colours and attachments
// set on slots must last until changed.
void Skeleton::SetSlotsToSetupPose() {
    for (Slot& s : slots_) {
        s.color = s.data->color;
        s.attachment = s.data->FindAttachment(s.data->attachment);
    }
}

// An empty name hides the slot's attachment. An unknown slot, or an attachment that this slot does
// not list, returns false and leaves the slot as it was.
bool Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
    const int32_t i = data_->FindSlot(slot);
    if (i < 0) return false;
    Slot& s = slots_[static_cast<size_t>(i)];
    if (attachment.empty()) {
        s.attachment = nullptr;
        return true;
    }
    const RegionAttachmentData* a = s.data->FindAttachment(attachment);
    if (a == nullptr) return false;
    s.attachment = a;
    return true;
}

// Resets the local values only; the world transforms stay as they were until UpdateWorldTransform
// runs.
void Skeleton::SetToSetupPose() {
    for (Bone& b : bones_) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
}

// One forward pass is enough, because a parent stands before its children in the list and so is up
// to date when they read it.
void Skeleton::UpdateWorldTransform() {
    for (Bone& bone : bones_) {
        const float r = bone.rotation * kDegToRad;
        // Rotation after scale, as a 2x2 matrix: 90 degrees with scaleX 2 gives la = 0 and lc = 2,
        // an x axis pointing up with length 2.
        const float la = std::cos(r) * bone.scaleX, lb = -std::sin(r) * bone.scaleY;
        const float lc = std::sin(r) * bone.scaleX, ld = std::cos(r) * bone.scaleY;
        if (bone.data->parent < 0) {
            bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
            bone.worldX = bone.x, bone.worldY = bone.y;
            continue;
        }
        const Bone& p = bones_[static_cast<size_t>(bone.data->parent)];
        // The parent's matrix carries the child's offset: a parent at (5, 0) turned by 90 degrees
        // puts a child with x = 2 at (5, 2).
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        // Parent matrix times local matrix, so the parent's turn and scale also pass to the
        // child's own axes.
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

// ---- animation state ----------------------------------------------------------------------------

float TrackEntry::animationTime() const {
    const float end = animation_->duration;
    // Without a length there is nothing to wrap, and fmod by zero would give NaN.
    if (end <= 0) return 0;
    // The track time keeps growing and is wrapped only here: 2.5 in a loop of length 1 reads as
    // 0.5.
    if (loop) return std::fmod(trackTime_, end);
    // Played once, the animation holds its last pose after the end.
    return std::min(trackTime_, end);
}

SkeletonAnimationState::SkeletonAnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    if (!data_) throw std::invalid_argument("SkeletonAnimationState: no skeleton data");
}

// Creates tracks up to the index on demand: asking for track 3 of an empty state makes four.
// Growing may move the tracks, so a Track reference must not be kept across a call that can add
// one.
SkeletonAnimationState::Track& SkeletonAnimationState::track(int32_t index) {
    if (index < 0) throw std::runtime_error("SkeletonAnimationState: track " + std::to_string(index) + " is negative");
    if (static_cast<size_t>(index) >= tracks_.size()) tracks_.resize(static_cast<size_t>(index) + 1);
    return tracks_[static_cast<size_t>(index)];
}

// The mix time is copied from defaultMix at this moment; a later change of the default does not
// reach entries already made.
std::shared_ptr<TrackEntry> SkeletonAnimationState::makeEntry(int32_t trackIndex, std::string_view name, bool loop) {
    const AnimationData* animation = data_->FindAnimation(name);
    if (animation == nullptr) throw std::runtime_error("SkeletonAnimationState: no animation named " + std::string(name));
    auto entry = std::make_shared<TrackEntry>();
    entry->animation_ = animation;
    entry->track_ = trackIndex;
    entry->loop = loop;
    entry->mixDuration = defaultMix;
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::SetAnimation(int32_t trackIndex, std::string_view name, bool loop) {
    // Made before the track is touched, so an unknown name throws while the track is still as it
    // was.
    auto entry = makeEntry(trackIndex, name, loop);
    Track& t = track(trackIndex);
    std::vector<std::function<void()>> due;
    // Entries still waiting are dropped, and they get their End callback although they never
    // started.
    for (auto& queued : t.queue) end(queued, due);
    t.queue.clear();
    if (t.current) {
        // The replaced entry fades out under the new one; it ends when the mix is done.
        entry->mixingFrom_ = t.current;
        // One fading entry is kept at a time: if A is fading under B when C is set, B fades under
        // C and A drops out at once.
        t.current->mixingFrom_.reset();
    }
    t.current = entry;
    // Runs once the track is in its new state and `t` is no longer needed, since a callback may
    // add tracks. An exception here goes to the caller, unlike in Update.
    for (auto& f : due) f();
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::AddAnimation(int32_t trackIndex, std::string_view name, bool loop, float delay) {
    auto entry = makeEntry(trackIndex, name, loop);
    // On an empty track the delay is a countdown to the start. For a queued entry Update measures
    // it against the entry playing before it.
    entry->delay = delay;
    Track& t = track(trackIndex);
    if (!t.current && t.queue.empty()) t.current = entry;  // it starts once its delay has passed
    else t.queue.push_back(entry);
    return entry;
}

// The entry returned may still be waiting out its delay.
std::shared_ptr<TrackEntry> SkeletonAnimationState::GetCurrent(int32_t trackIndex) const {
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<size_t>(trackIndex)].current;
}

// Queues the End callback instead of calling it. The lambda holds the entry by shared pointer, so
// it is still there after the track has let go of it. A null entry is skipped.
void SkeletonAnimationState::end(std::shared_ptr<TrackEntry> entry, std::vector<std::function<void()>>& due) {
    if (entry && entry->End) due.push_back([entry] { entry->End(*entry); });
}

void SkeletonAnimationState::ClearTrack(int32_t trackIndex) {
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks_.size()) return;
    Track& t = tracks_[static_cast<size_t>(trackIndex)];
    std::vector<std::function<void()>> due;
    if (t.current) {
        // End callbacks go in the order fading entry, current entry, queued entries.
        end(t.current->mixingFrom_, due);
        end(t.current, due);
    }
    for (auto& q : t.queue) end(q, due);
    // The track is emptied but stays in the list, so the other tracks keep their indices.
    t = Track{};
    for (auto& f : due) f();
}

void SkeletonAnimationState::ClearTracks() {
    // The size is read anew on each turn, because the callbacks ClearTrack runs may add tracks.
    for (size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int32_t>(i));
    tracks_.clear();
}

// Moves one entry on by dt and queues what that step raises: Start first, then events, then
// completion. It calls nothing itself, so the caller can finish changing the tracks.
void SkeletonAnimationState::advance(const std::shared_ptr<TrackEntry>& entry, float dt, std::vector<std::function<void()>>& due) {
    // Start belongs to the first step, not to the entry's creation, so an entry waiting out its
    // delay has not started.
    if (!entry->started_) {
        entry->started_ = true;
        if (entry->Start) due.push_back([entry] { entry->Start(*entry); });
    }
    const float end = entry->animation_->duration;
    const float before = entry->trackTime_;
    const float after = before + dt;
    entry->trackTime_ = after;
    // The events with from <= time < to (animation times); an event at the very end of a
    // non-looping animation is raised when the end is reached.
    const auto events = [&](float from, float to) {
        if (!entry->Event) return;
        for (const SkeletonEventData& e : entry->animation_->events) {
            // The half-open range puts an event on the border of two steps into one of them: for
            // steps 0 to 0.5 and 0.5 to 1, an event at 0.5 falls in the second.
            if (e.time < from || e.time >= to) continue;
            SkeletonEvent event{e.name, e.intValue, e.floatValue, e.stringValue, e.time};
            due.push_back([entry, event] { entry->Event(*entry, event); });
        }
    };
    const auto complete = [&] {
        if (entry->Complete) due.push_back([entry] { entry->Complete(*entry); });
    };
    if (end <= 0) {
        // An animation without length completes once, on the first step that takes time;
        // afterwards `before` is no longer 0.
        if (before == 0 && dt > 0) complete();
        return;
    }
    if (!entry->loop) {
        // The end was reached in an earlier step, so its completion and events are not raised
        // again.
        if (before >= end) return;
        // The step that reaches the end gets a wider range, or an event exactly at the end would
        // be left out: with end 2, a step from 1.9 to 2.1 covers times from 1.9 to below 3.
        events(before, after >= end ? end + 1.0f : after);
        if (after >= end) complete();
        return;
    }
    // A loop: each pass over the end raises the events of that pass and one completion. A step
    // longer than many loops (a stall) raises at most kMaxLoops of them.
    constexpr int kMaxLoops = 100;
    // Cuts the step at each loop end: with length 1, a step from 0.8 to 2.3 covers 0.8 to 1, 0 to
    // 1 and 0 to 0.3, with two completions. The track time was already set in full above, so
    // passes beyond the cap still count as time but raise nothing.
    float t = before;
    for (int loops = 0; t < after && loops < kMaxLoops; ++loops) {
        const float loopStart = std::floor(t / end) * end;
        const float loopEnd = loopStart + end;
        const float to = std::min(after, loopEnd);
        events(t - loopStart, to - loopStart);
        if (to >= loopEnd) {
            ++entry->completedLoops_;
            complete();
        }
        t = to;
    }
}

// For each track: wait out a delay, advance the current entry, advance the fading one, then hand
// over to the queue if it is time. Callbacks from the whole round are run at the end.
void SkeletonAnimationState::Update(float dt) {
    std::vector<std::function<void()>> due;
    const float scaled = dt * timeScale;
    for (Track& t : tracks_) {
        if (!t.current) continue;
        TrackEntry& entry = *t.current;
        float step = scaled * entry.timeScale;
        if (entry.delay > 0) {  // an entry queued on an empty track waits first
            // What is left of the step after the wait is played: a delay of 0.3 and a step of 0.5
            // leave 0.2.
            const float wait = std::min(entry.delay, step);
            entry.delay -= wait;
            step -= wait;
            if (entry.delay > 0) continue;
        }
        advance(t.current, step, due);
        if (auto& from = entry.mixingFrom_) {
            advance(from, scaled * from->timeScale, due);
            // The mix runs on the state's time scale alone, so slowing one entry does not stretch
            // its fade.
            entry.mixTime_ += scaled;
            if (entry.mixTime_ >= entry.mixDuration) {
                // Queue End before the reset; `from` refers to the entry's own pointer and is
                // empty afterwards.
                end(from, due);
                from.reset();
            }
        }
        // The next queued entry takes over once this one has played to its start time.
        if (!t.queue.empty()) {
            auto& next = t.queue.front();
            // After an entry played once, the delay counts from its end, and a negative one
            // overlaps: duration 2 with delay -0.5 starts at 1.5. After a looping entry, which has
            // no end, it counts from that entry's start.
            const float startAt = (entry.loop ? 0.0f : entry.animation_->duration) + next->delay;
            if (entry.trackTime_ >= startAt) {
                // The time played past the start goes to the next entry, so no time is lost: start
                // at 2 and track time 2.1 give it 0.1.
                const float over = entry.trackTime_ - startAt;
                // The delay has been served; left above 0, the next Update would count it down
                // again and Apply would skip the entry.
                next->delay = 0;
                next->mixingFrom_ = t.current;
                t.current->mixingFrom_.reset();
                // `next` refers to the front of the queue, so it must be copied here before the
                // erase removes it. The old entry lives on as the new one's mixingFrom_.
                t.current = next;
                t.queue.erase(t.queue.begin());
                advance(t.current, over, due);
                // With no mix time there is no fade, so the old entry ends in this same update.
                if (t.current->mixDuration <= 0) {
                    end(t.current->mixingFrom_, due);
                    t.current->mixingFrom_.reset();
                }
            }
        }
    }
    // Callbacks run after the state moved on, so a callback may set or clear animations.
    for (auto& f : due) {
        // One failing callback is logged and the rest still run.
        try {
            f();
        } catch (const std::exception& e) {
            Log::Exception(std::string("skeleton animation callback: ") + e.what());
        }
    }
}

// Does not move time, so it can be called again or for another skeleton. It starts from the setup
// pose, because blending onto the last frame's result would let poses pile up. Later tracks are
// laid over earlier ones.
void SkeletonAnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetToSetupPose();
    for (const Track& t : tracks_) {
        if (!t.current || t.current->delay > 0) continue;
        const TrackEntry& entry = *t.current;
        float alpha = 1;
        if (entry.mixingFrom_) {
            // The fading animation goes on at full strength and the current one is blended over
            // it. A bone the new animation does not move keeps the old pose until the fade is
            // over.
            applyAnimation(*entry.mixingFrom_->animation_, entry.mixingFrom_->animationTime(), 1, skeleton);
            // The share of the new animation grows with the mix: 0.1 of 0.4 seconds gives 0.25.
            alpha = entry.mixDuration > 0 ? std::min(1.0f, entry.mixTime_ / entry.mixDuration) : 1;
        }
        applyAnimation(*entry.animation_, entry.animationTime(), alpha, skeleton);
    }
    // Once for the whole pose, after the last track, since world transforms depend on the final
    // local values of the parents.
    skeleton.UpdateWorldTransform();
}

}  // namespace platform
