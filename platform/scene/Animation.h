#pragma once
// Animation players, headless: they keep clocks and states, not curves (nothing is moved).
//
// AnimationClip: a JSON text asset {"length": 1.5, "wrapMode": "Loop", "frameRate": 30}, wrap modes
// "Once" (stops at the end and goes back to the start), "Loop", "PingPong", "ClampForever" (stays
// on the last frame, playing).
//
// Animation (the legacy player): clips by name, each with its AnimationState.
//
// Animator: a state machine from a controller, a JSON text asset:
//   { "defaultState": "Idle",
//     "parameters": [ { "name": "run", "type": "Bool" } ],        // Bool, Float, Int, Trigger
//     "states": [ { "name": "Idle", "length": 1, "loop": true, "speed": 1 },
//                 { "name": "Run", "clip": "Assets/Anim/run.anim" } ],
//     "transitions": [ { "from": "Idle", "to": "Run", "hasExitTime": false, "exitTime": 1,
//                        "conditions": [ { "parameter": "run", "mode": "If" } ] } ] }
// "from": "Any" leaves any state. Condition modes: If, IfNot (Bool, Trigger), Greater, Less (Float,
// Int), Equals, NotEqual (Int), with "threshold". A transition with exit time waits until the
// state's normalized time reaches it. Transitions are taken at once (no blending); a trigger is
// used up by the transition it fires.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/world/Behaviour.h"

namespace platform {

enum class WrapMode : int32_t { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationClip {
    std::string name;
    float length = 1;
    float frameRate = 30;
    WrapMode wrapMode = WrapMode::Once;
    // Throws std::runtime_error naming the problem.
    static std::shared_ptr<AnimationClip> FromJson(const std::string& json, std::string name);
};

class AnimationState {
public:
    std::shared_ptr<AnimationClip> clip;
    std::string name;
    float time = 0;
    float speed = 1;
    float weight = 1;
    bool enabled = false;  // playing
    WrapMode wrapMode = WrapMode::Default;  // Default: the clip's
    float length() const { return clip ? clip->length : 0; }
    float normalizedTime() const { return length() > 0 ? time / length() : 0; }
    void SetNormalizedTime(float t) { time = t * length(); }
    WrapMode effectiveWrapMode() const;
};

class Animation : public Behaviour {
public:
    Animation();
    std::string_view typeName() const override { return "Animation"; }

    // The clip played on awake when playAutomatically is set.
    std::shared_ptr<AnimationClip> clip;
    bool playAutomatically = true;

    void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
    void RemoveClip(const std::string& name);
    int32_t GetClipCount() const { return static_cast<int32_t>(states_.size()); }
    // The state of a clip, or nullptr.
    std::shared_ptr<AnimationState> operator[](const std::string& name) const;
    // Plays the clip from its start and stops the others; false for an unknown name.
    bool Play(const std::string& name);
    bool Play();  // the default clip
    bool CrossFade(const std::string& name, float fadeLength = 0.3f);
    void Stop();
    void Stop(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;
    // Advances the playing states by dt seconds (the frame loop calls it with the game time).
    void Tick(float dt);

protected:
    void Start() override;
    void Update() override;

private:
    std::map<std::string, std::shared_ptr<AnimationState>, std::less<>> states_;
};

struct AnimatorStateInfo {
    std::string name;
    int32_t shortNameHash = 0;
    float normalizedTime = 0;  // whole loops and the fraction of the current one
    float length = 0;
    float speed = 1;
    bool loop = false;
    bool IsName(const std::string& n) const { return n == name; }
};

class Animator : public Behaviour {
public:
    Animator();
    ~Animator() override;
    std::string_view typeName() const override { return "Animator"; }

    // Throws std::runtime_error for a malformed controller (clips are read through `loadClip`); `file`,
    // when known, names the controller in the errors.
    void SetController(const std::string& json,
                       const std::function<std::shared_ptr<AnimationClip>(const std::string&)>& loadClip = {},
                       std::string_view file = {});
    bool hasController() const { return !states_.empty(); }
    float speed = 1;

    // Jumps to a state (normalized time in it); throws std::runtime_error for an unknown state.
    void Play(const std::string& state, float normalizedTime = 0);
    void CrossFade(const std::string& state, float duration) { Play(state); (void)duration; }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer = 0) const;

    // Parameters; an unknown name or one of another type throws std::runtime_error.
    void SetBool(const std::string& name, bool v);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float v);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int32_t v);
    int32_t GetInteger(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);

    static int32_t StringToHash(const std::string& name);
    void Tick(float dt);

protected:
    void Update() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> states_;
};

}  // namespace platform
