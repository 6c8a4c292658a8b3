/*
 * Reads animation clips and animator controllers from JSON and runs two players on them. Animation
 * keeps named states, each with its own clock, and Play enables one of them while disabling the
 * rest. Animator is a state machine: SetController builds its states, parameters and transitions,
 * then each Tick moves the clock of the current state and takes at most one transition. In both,
 * Update passes the frame's delta time to Tick, which advances clocks and states and writes no
 * pose.
 */
#include "platform/scene/Animation.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/core/JsonDepth.h"
#include "platform/world/Time.h"

namespace platform {

namespace {

using json = nlohmann::json;

json parse(const std::string& text, const std::string& what) {
    // Runs before the parser, so text nested too deeply is turned away before json::parse has to
    // descend into it.
    CheckJsonDepth(text, what);
    try {
        json j = json::parse(text);
        // This error is not a json::exception, so it passes the catch below without being
        // relabelled as malformed JSON.
        if (!j.is_object()) throw std::runtime_error(what + ": the document must be an object");
        return j;
    } catch (const json::exception& e) {
        throw std::runtime_error(what + ": malformed JSON: " + e.what());
    }
}

// The fallback is for a missing key only. A key that is present with another type, null included,
// throws instead of quietly becoming the default.
float numberField(const json& j, const char* key, float fallback, const std::string& what) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw std::runtime_error(what + ": \"" + key + "\" must be a number");
    return it->get<float>();
}

std::string textField(const json& j, const char* key, const std::string& what, bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) throw std::runtime_error(what + ": \"" + key + "\" is missing");
        // Callers of optional fields can't tell a missing key from an empty text and treat both as
        // "not given".
        return {};
    }
    if (!it->is_string()) throw std::runtime_error(what + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

// WrapMode::Default is not accepted by name: a clip is the last place a mode is looked up, so it
// has to settle on a real one.
WrapMode wrapModeOf(const std::string& name, const std::string& what) {
    if (name.empty() || name == "Once") return WrapMode::Once;
    if (name == "Loop") return WrapMode::Loop;
    if (name == "PingPong") return WrapMode::PingPong;
    if (name == "ClampForever") return WrapMode::ClampForever;
    throw std::runtime_error(what + ": no wrap mode " + name + " (Once, Loop, PingPong, ClampForever)");
}

}  // namespace

// ---- clips and the legacy player ----------------------------------------------------------------

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const std::string& text, std::string name) {
    // Built first because name is moved into the clip below, while later errors still need it.
    const std::string what = "animation clip " + name;
    const json j = parse(text, what);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = numberField(j, "length", 1, what);
    // Zero passes. Animation::Tick lets the clock of a state with length 0 run on and never ends
    // it.
    if (!(clip->length >= 0)) throw std::runtime_error(what + ": \"length\" must not be negative");
    clip->frameRate = numberField(j, "frameRate", 30, what);
    clip->wrapMode = wrapModeOf(textField(j, "wrapMode", what, false), what);
    return clip;
}

// The state's own mode wins, then the clip's; a state without a clip plays once.
WrapMode AnimationState::effectiveWrapMode() const {
    if (wrapMode != WrapMode::Default) return wrapMode;
    return clip ? clip->wrapMode : WrapMode::Once;
}

Animation::Animation() { SetWantsUpdate(true); }

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c) throw std::invalid_argument("Animation.AddClip: no clip");
    auto state = std::make_shared<AnimationState>();
    state->clip = std::move(c);
    state->name = name;
    // Adding under a name already in use replaces the state, so its time and enabled flag are
    // lost. A caller still holding the old pointer has a state that Tick no longer advances.
    states_[name] = std::move(state);
}

void Animation::RemoveClip(const std::string& name) {
    if (auto it = states_.find(name); it != states_.end()) states_.erase(it);
}

// Unlike a std::map's operator[], an unknown name gives null and adds no entry.
std::shared_ptr<AnimationState> Animation::operator[](const std::string& name) const {
    auto it = states_.find(name);
    return it == states_.end() ? nullptr : it->second;
}

bool Animation::Play(const std::string& name) {
    auto it = states_.find(name);
    // Checked before anything is changed, so an unknown name leaves the current playback alone.
    if (it == states_.end()) return false;
    for (auto& [n, s] : states_) s->enabled = false;
    it->second->enabled = true;
    // Playing a state that is already running starts it over. The states disabled above keep their
    // time until they are played or stopped.
    it->second->time = 0;
    return true;
}

// Looks the clip up by its own name, so it must have been added under that name, as Start does.
bool Animation::Play() { return clip ? Play(clip->name) : false; }

bool Animation::CrossFade(const std::string& name, float) { return Play(name); }

void Animation::Stop() {
    for (auto& [n, s] : states_) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Stop(const std::string& name) {
    if (auto s = (*this)[name]) {
        s->enabled = false;
        s->time = 0;
    }
}

bool Animation::IsPlaying(const std::string& name) const {
    auto s = (*this)[name];
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    for (const auto& [n, s] : states_)
        if (s->enabled) return true;
    return false;
}

void Animation::Start() {
    // A state already added under this name is kept, along with any speed or wrap mode set on it.
    if (clip && !states_.contains(clip->name)) AddClip(clip, clip->name);
    if (playAutomatically && clip) Play(clip->name);
}

void Animation::Tick(float dt) {
    for (auto& [n, s] : states_) {
        if (!s->enabled) continue;
        const float length = s->length();
        s->time += dt * s->speed;
        // With no length there is no end to wrap or clamp to, so the state stays enabled.
        if (length <= 0) continue;
        switch (s->effectiveWrapMode()) {
            case WrapMode::Loop:
            case WrapMode::PingPong:  // the clock runs on; the pose would bounce
                break;
            // The state stays enabled at its last moment, so isPlaying() remains true until Stop
            // or another Play.
            case WrapMode::ClampForever: s->time = std::min(s->time, length); break;
            default:
                // A clip of length 1 at 0.95 with a step of 0.1 reaches 1.05, so it is disabled
                // and rewound to 0.
                if (s->time >= length) {
                    s->enabled = false;
                    s->time = 0;
                }
        }
    }
}

void Animation::Update() { Tick(static_cast<float>(Time::deltaTime())); }

// ---- the state machine --------------------------------------------------------------------------

struct Animator::Impl {
    enum class ParamType { Bool, Float, Int, Trigger };
    struct Param {
        ParamType type;
        // One float serves all four types: Bool and Trigger use 0 and 1, and whole numbers up to
        // 16777216 are held exactly.
        float value = 0;
    };
    struct State {
        std::string name;
        float length = 1, speed = 1;
        bool loop = false;
    };
    struct Condition {
        std::string parameter;
        // One of the six names that SetController checks; holds() relies on that.
        std::string mode;
        float threshold = 0;
    };
    struct Transition {
        int32_t from = -1;  // -1: any state
        int32_t to = 0;
        bool hasExitTime = false;
        float exitTime = 1;
        std::vector<Condition> conditions;
    };
    std::vector<State> states;
    std::map<std::string, Param, std::less<>> params;
    std::vector<Transition> transitions;
    // -1 until a controller is loaded; otherwise an index into states.
    int32_t current = -1;
    float time = 0;  // seconds in the current state

    int32_t find(const std::string& name) const {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }
    Param& param(const std::string& name, ParamType type) {
        auto it = params.find(name);
        if (it == params.end()) throw std::runtime_error("Animator: no parameter named " + name);
        // Bool access also fits a trigger, so SetBool and GetBool work on one. The reverse does
        // not hold: SetTrigger on a Bool throws.
        const bool fits = it->second.type == type || (type == ParamType::Bool && it->second.type == ParamType::Trigger);
        if (!fits) throw std::runtime_error("Animator: parameter " + name + " is of another type");
        return it->second;
    }
    // Needs a current state. The result passes 1 in a looping state: 5 seconds in a state of
    // length 2 give 2.5. A state of length 0 stays at 0, so it never meets an exit time above 0.
    float normalized() const {
        const State& s = states[static_cast<size_t>(current)];
        return s.length > 0 ? time / s.length : 0;
    }
    bool holds(const Condition& c) const {
        // at() finds the name because SetController refuses conditions on unknown parameters.
        const Param& p = params.at(c.parameter);
        if (c.mode == "If") return p.value != 0;
        if (c.mode == "IfNot") return p.value == 0;
        if (c.mode == "Greater") return p.value > c.threshold;
        if (c.mode == "Less") return p.value < c.threshold;
        if (c.mode == "Equals") return p.value == c.threshold;
        return p.value != c.threshold;  // NotEqual
    }
    void enter(int32_t state, float normalizedTime) {
        current = state;
        // Entering a state of length 2 at 0.25 puts the clock at 0.5 seconds.
        time = normalizedTime * states[static_cast<size_t>(state)].length;
    }
    // At most one transition a step, the first in the controller's order that holds.
    void evaluate() {
        if (current < 0) return;
        for (const Transition& t : transitions) {
            if (t.from >= 0 && t.from != current) continue;
            // A transition from any state does not re-enter its own target; otherwise a condition
            // that stays true would restart that state on every step.
            if (t.from < 0 && t.to == current) continue;
            if (t.hasExitTime && normalized() < t.exitTime) continue;
            // A transition without conditions holds as soon as its exit time, if it has one, is
            // reached.
            bool all = true;
            for (const Condition& c : t.conditions) all = all && holds(c);
            if (!all) continue;
            // Triggers are used up only by the transition that is taken. One that held back on
            // another condition leaves its trigger set for a later step.
            for (const Condition& c : t.conditions)
                if (params.at(c.parameter).type == ParamType::Trigger) params.at(c.parameter).value = 0;
            enter(t.to, 0);
            return;
        }
    }
};

Animator::Animator() : impl_(std::make_unique<Impl>()) { SetWantsUpdate(true); }
Animator::~Animator() = default;

void Animator::SetController(const std::string& text, const std::function<std::shared_ptr<AnimationClip>(const std::string&)>& loadClip,
                             std::string_view file) {
    const std::string what = file.empty() ? std::string("animator controller") : "animator controller " + std::string(file);
    const json j = parse(text, what);
    // Everything is built aside and swapped in at the end, so an error anywhere in the document
    // leaves the running controller as it was.
    auto impl = std::make_unique<Impl>();
    const json states = j.value("states", json::array());
    if (!states.is_array() || states.empty()) throw std::runtime_error(what + ": \"states\" must be a list of at least one state");
    for (const json& s : states) {
        Impl::State state;
        state.name = textField(s, "name", what + " state", true);
        const std::string w = what + " state " + state.name;
        // Transitions and Play find states by name and get the first match, so a second one with
        // the same name could not be reached.
        if (impl->find(state.name) >= 0) throw std::runtime_error(w + " is listed twice");
        const std::string clipPath = textField(s, "clip", w, false);
        if (!clipPath.empty()) {
            auto clip = loadClip ? loadClip(clipPath) : nullptr;
            if (!clip) throw std::runtime_error(w + ": no animation clip at " + clipPath);
            // The clip supplies defaults that the state's own "length" and "loop" override. A clip
            // of 2 seconds with a "length" of 3 gives 3; with neither, the length is 1.
            state.length = clip->length;
            state.loop = clip->wrapMode == WrapMode::Loop || clip->wrapMode == WrapMode::PingPong;
        }
        state.length = numberField(s, "length", state.length, w);
        state.speed = numberField(s, "speed", 1, w);
        if (auto it = s.find("loop"); it != s.end()) {
            if (!it->is_boolean()) throw std::runtime_error(w + ": \"loop\" must be true or false");
            state.loop = it->get<bool>();
        }
        impl->states.push_back(std::move(state));
    }
    // Parameters are read before transitions because each condition is checked against them.
    for (const json& p : j.value("parameters", json::array())) {
        const std::string name = textField(p, "name", what + " parameter", true);
        const std::string type = textField(p, "type", what + " parameter " + name, true);
        Impl::ParamType t;
        if (type == "Bool") t = Impl::ParamType::Bool;
        else if (type == "Float") t = Impl::ParamType::Float;
        else if (type == "Int") t = Impl::ParamType::Int;
        else if (type == "Trigger") t = Impl::ParamType::Trigger;
        else throw std::runtime_error(what + " parameter " + name + ": no type " + type + " (Bool, Float, Int, Trigger)");
        // The default must be a number for every type, so a Bool that starts out true needs 1. A
        // repeated name replaces the earlier parameter.
        impl->params[name] = {t, numberField(p, "default", 0, what + " parameter " + name)};
    }
    for (const json& t : j.value("transitions", json::array())) {
        Impl::Transition tr;
        const std::string from = textField(t, "from", what + " transition", true);
        const std::string to = textField(t, "to", what + " transition", true);
        const std::string w = what + " transition " + from + " -> " + to;
        // "Any" gives -1, which is also what find() returns for an unknown name, so the check
        // below has to look at the text as well.
        tr.from = from == "Any" ? -1 : impl->find(from);
        tr.to = impl->find(to);
        if ((from != "Any" && tr.from < 0) || tr.to < 0) throw std::runtime_error(w + ": no such state");
        if (auto it = t.find("hasExitTime"); it != t.end() && it->is_boolean()) tr.hasExitTime = it->get<bool>();
        tr.exitTime = numberField(t, "exitTime", 1, w);
        for (const json& c : t.value("conditions", json::array())) {
            Impl::Condition cond;
            cond.parameter = textField(c, "parameter", w, true);
            cond.mode = textField(c, "mode", w, true);
            cond.threshold = numberField(c, "threshold", 0, w);
            if (!impl->params.contains(cond.parameter)) throw std::runtime_error(w + ": no parameter " + cond.parameter);
            static const char* kModes[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
            if (std::find(std::begin(kModes), std::end(kModes), cond.mode) == std::end(kModes))
                throw std::runtime_error(w + ": no condition mode " + cond.mode);
            tr.conditions.push_back(std::move(cond));
        }
        // The document's order is kept, and evaluate() takes the first transition that holds, so
        // earlier entries have priority.
        impl->transitions.push_back(std::move(tr));
    }
    const std::string initial = textField(j, "defaultState", what, false);
    // Without a "defaultState" the first state listed is the start; the list is known not to be
    // empty.
    const int32_t start = initial.empty() ? 0 : impl->find(initial);
    if (start < 0) throw std::runtime_error(what + ": no default state " + initial);
    impl->enter(start, 0);
    // Parameter values set on the previous controller go with it; the new ones start at their
    // defaults.
    impl_ = std::move(impl);
    states_.clear();
    for (const auto& s : impl_->states) states_.push_back(s.name);
}

void Animator::Play(const std::string& state, float normalizedTime) {
    const int32_t i = impl_->find(state);
    // Throws where Animation::Play returns false. With no controller loaded there are no states,
    // so every name ends here.
    if (i < 0) throw std::runtime_error("Animator.Play: no state named " + state);
    impl_->enter(i, normalizedTime);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const {
    if (layer != 0) throw std::runtime_error("Animator: only layer 0 exists");
    AnimatorStateInfo info;
    // Before a controller is loaded the caller gets a default-constructed info, not an error.
    if (impl_->current < 0) return info;
    const Impl::State& s = impl_->states[static_cast<size_t>(impl_->current)];
    info.name = s.name;
    info.shortNameHash = StringToHash(s.name);
    info.normalizedTime = impl_->normalized();
    info.length = s.length;
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

// Like the accessors below, goes through param(), so an unknown name or a type that doesn't fit
// throws, and so does any name before a controller is loaded.
void Animator::SetBool(const std::string& n, bool v) { impl_->param(n, Impl::ParamType::Bool).value = v ? 1 : 0; }
bool Animator::GetBool(const std::string& n) const { return impl_->param(n, Impl::ParamType::Bool).value != 0; }
void Animator::SetFloat(const std::string& n, float v) { impl_->param(n, Impl::ParamType::Float).value = v; }
float Animator::GetFloat(const std::string& n) const { return impl_->param(n, Impl::ParamType::Float).value; }
void Animator::SetInteger(const std::string& n, int32_t v) { impl_->param(n, Impl::ParamType::Int).value = static_cast<float>(v); }
int32_t Animator::GetInteger(const std::string& n) const { return static_cast<int32_t>(impl_->param(n, Impl::ParamType::Int).value); }
// Stays set across steps until a transition uses it or ResetTrigger clears it.
void Animator::SetTrigger(const std::string& n) { impl_->param(n, Impl::ParamType::Trigger).value = 1; }
void Animator::ResetTrigger(const std::string& n) { impl_->param(n, Impl::ParamType::Trigger).value = 0; }

int32_t Animator::StringToHash(const std::string& name) {
    // FNV-1a: stable across runs and platforms.
    uint32_t h = 2166136261u;
    // The unsigned char matters: where char is signed, bytes above 127 would be sign-extended and
    // change the hash. The multiplication wraps modulo 2^32 by design of unsigned arithmetic.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // The same 32 bits as a signed number, so a hash may be negative.
    return static_cast<int32_t>(h);
}

void Animator::Tick(float dt) {
    if (impl_->current < 0) return;
    const Impl::State& s = impl_->states[static_cast<size_t>(impl_->current)];
    // The component's and the state's speeds multiply: a step of 0.02 at speeds 2 and 0.5 advances
    // the clock by 0.02.
    impl_->time += dt * speed * s.speed;
    // Holds a state that doesn't loop at its end, where normalized() is 1, so an exit time of 1 is
    // met and a later one is not. This must precede evaluate(), which reads the clock.
    if (!s.loop && s.length > 0) impl_->time = std::min(impl_->time, s.length);
    impl_->evaluate();
}

void Animator::Update() { Tick(static_cast<float>(Time::deltaTime())); }

}  // namespace platform
