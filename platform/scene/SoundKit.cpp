/*
 * Keeps the music and effect sounds and moves them on once per frame in one of two ways. With an
 * output, the elapsed stretch is mixed, the sounds go to the mixer as voice states, and those it
 * reports finished are stopped; without one, effects are timed against their clip's length.
 * Sources only change their own flags, and the next Tick acts on them. Each source made here
 * points back to its kit so that Play and Resume can end a doze, and release cuts that link.
 */
#include "platform/scene/SoundKit.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/RunContext.h"
#include "platform/scene/AudioMixer.h"
#include "platform/scene/AudioOutput.h"

namespace platform {

// Also restarts a source that is playing or paused: the elapsed time goes back to 0 and the raised
// start count tells the mixer to begin again. Without a kit only the flags change.
void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    elapsed_ = 0;
    ++starts_;
    if (kit_ != nullptr) kit_->wake();
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    elapsed_ = 0;
}

void AudioSource::Pause() {
    // Pausing needs a playing source, so paused_ is set only while playing_ is.
    if (playing_) paused_ = true;
}

void AudioSource::Resume() {
    paused_ = false;
    if (playing_ && kit_ != nullptr) kit_->wake();
}

SoundKit::SoundKit() : mixer_(std::make_unique<AudioMixer>()) {}

SoundKit::~SoundKit() {
    output_.reset();
    // Callers may hold these sounds longer than the kit lives; without this a later Play would
    // call wake on a destroyed kit.
    if (bgm_) bgm_->source_.kit_ = nullptr;
    for (const auto& s : playing_) s->source_.kit_ = nullptr;
}

SoundKit& SoundKit::Instance() { return RunContext::Get().Slot<SoundKit>(); }

std::shared_ptr<Sound> SoundKit::make(std::shared_ptr<AudioClip> clip, float volume) {
    auto sound = std::make_shared<Sound>();
    sound->id_ = nextId_++;
    AudioSource& s = sound->source();
    s.clip = std::move(clip);
    s.volume = volume;
    s.kit_ = this;
    return sound;
}

// Does not take the sound out of bgm_ or playing_; the caller does that.
void SoundKit::release(Sound& sound) {
    sound.source().Stop();
    sound.source_.kit_ = nullptr;
}

std::shared_ptr<Sound> SoundKit::PlayBGM(std::shared_ptr<AudioClip> clip, float volume) {
    // Comes before the null check, so a null clip still ends the old music.
    StopBGM();
    if (!clip) return nullptr;
    bgm_ = make(std::move(clip), volume);
    AudioSource& s = bgm_->source();
    s.loop = true;
    s.Play();
    // Must follow Play, since Pause ignores a source that is not playing. A later Resume then
    // starts the music from its beginning.
    if (!musicOn_) s.Pause();
    return bgm_;
}

std::shared_ptr<Sound> SoundKit::PlaySE(std::shared_ptr<AudioClip> clip, float volume) {
    if (!clip) return nullptr;
    auto sound = make(std::move(clip), volume);
    if (!effectsOn_) {
        // A sound that never started: the caller may still set it up, it stays silent.
        sound->source_.kit_ = nullptr;
        return sound;
    }
    playing_.push_back(sound);
    sound->source().Play();
    return sound;
}

// Does nothing unless DozeInRun came first, so sources may call it on every start.
void SoundKit::wake() {
    if (!dozing_) return;
    dozing_ = false;
    RunContext::Get().Wake(RunContext::SlotIdOf<SoundKit>());
}

void SoundKit::DozeInRun() {
    dozing_ = true;
    RunContext::Get().Doze(RunContext::SlotIdOf<SoundKit>());
}

void SoundKit::StopAll() {
    for (const auto& s : playing_) release(*s);
    playing_.clear();
}

void SoundKit::StopBGM() {
    if (bgm_) release(*bgm_);
    bgm_.reset();
}

void SoundKit::SetOutput(std::unique_ptr<AudioOutput> output) {
    output_ = std::move(output);
    // Makes the next mixed tick tell the new output about activity even if the old one had already
    // been told.
    outputActive_ = false;
    // Music alone leaves the kit idle without an output but not with one, so a dozing kit may have
    // work again.
    if (output_ && !idle()) wake();
}

void SoundKit::FinishOutput(double clock) {
    if (!output_) return;
    output_->Advance(*mixer_, clock);
    output_.reset();
}

bool SoundKit::idle() const {
    if (!output_) return playing_.empty();
    // Music held for lack of focus still counts as playing here, so ticks go on and notice the
    // focus coming back.
    if (bgm_ && bgm_->source().isPlaying()) return false;
    return std::none_of(playing_.begin(), playing_.end(), [](const auto& s) { return s->source().isPlaying(); });
}

void SoundKit::Tick(double dt, double clock, bool focused) {
    if (output_) tickMixed(clock, focused);
    else tickTimed(dt);
}

void SoundKit::tickTimed(double dt) {
    if (playing_.empty()) return;
    for (const auto& s : playing_) {
        AudioSource& a = s->source();
        if (a.isPlaying()) a.elapsed_ += dt;
    }
    // A clip of 0.05 s with frames of 0.016 s stays at 0.016, 0.032 and 0.048 and leaves at 0.064.
    // A missing clip has length 0 and leaves on its first tick.
    std::erase_if(playing_, [this](const std::shared_ptr<Sound>& s) {
        AudioSource& a = s->source();
        if (!a.playing_) return true;
        if (a.loop || a.paused_) return false;
        const double length = a.clip ? a.clip->length() : 0;
        if (a.elapsed_ < length) return false;
        release(*s);
        return true;
    });
}

void SoundKit::tickMixed(double clock, bool focused) {
    // The time since the last frame plays with the sounds as they were then; what changed this
    // frame is heard from now on.
    output_->Advance(*mixer_, clock);
    std::vector<AudioMixer::VoiceState> states;
    // Paused and held sounds are still listed, with running false; stopped ones and those without
    // a clip are left out.
    const auto add = [&](const Sound& sound, bool held) {
        const AudioSource& a = sound.source();
        if (!a.playing_ || !a.clip) return;
        states.push_back({.id = sound.id_, .clip = a.clip, .start = a.starts_, .volume = a.volume, .pitch = a.pitch,
                          .pan = a.panStereo, .loop = a.loop, .mute = a.mute, .running = a.isPlaying() && !held});
    };
    if (bgm_) add(*bgm_, !focused);
    for (const auto& s : playing_) add(*s, false);
    const AudioMixer::Report report = mixer_->Sync(states);
    for (const std::string& problem : report.problems) Log::Warning(problem);
    // Finished effects are only stopped here; the pass below removes them together with those
    // stopped by scripts. Finished music stays in bgm_.
    for (uint64_t id : report.finished) {
        if (bgm_ && bgm_->id_ == id) bgm_->source().Stop();
        for (const auto& s : playing_)
            if (s->id_ == id) s->source().Stop();
    }
    std::erase_if(playing_, [this](const std::shared_ptr<Sound>& s) {
        if (s->source().playing_) return false;
        release(*s);
        return true;
    });
    // Asked after the removals, so the end of the last sound reaches the output in the same frame,
    // and only changes are passed on.
    const bool active = !idle();
    if (active != outputActive_) {
        outputActive_ = active;
        output_->SetActive(*mixer_, active);
    }
}

}  // namespace platform
