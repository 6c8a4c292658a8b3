#include "platform/scene/SoundKit.h"

#include <algorithm>

#include "platform/core/RunContext.h"

namespace platform {

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    elapsed_ = 0;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    elapsed_ = 0;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::Resume() { paused_ = false; }

SoundKit& SoundKit::Instance() { return RunContext::Get().Slot<SoundKit>(); }

std::shared_ptr<Sound> SoundKit::PlayBGM(std::shared_ptr<AudioClip> clip, float volume) {
    StopBGM();
    if (!clip) return nullptr;
    bgm_ = std::make_shared<Sound>();
    AudioSource& s = bgm_->source();
    s.clip = std::move(clip);
    s.volume = volume;
    s.loop = true;
    s.Play();
    return bgm_;
}

std::shared_ptr<Sound> SoundKit::PlaySE(std::shared_ptr<AudioClip> clip, float volume) {
    if (!clip) return nullptr;
    auto sound = std::make_shared<Sound>();
    AudioSource& s = sound->source();
    s.clip = std::move(clip);
    s.volume = volume;
    s.Play();
    playing_.push_back(sound);
    if (dozing_) {
        dozing_ = false;
        RunContext::Get().Wake(RunContext::SlotIdOf<SoundKit>());
    }
    return sound;
}

void SoundKit::DozeInRun() {
    dozing_ = true;
    RunContext::Get().Doze(RunContext::SlotIdOf<SoundKit>());
}

void SoundKit::StopAll() {
    for (const auto& s : playing_) s->source().Stop();
    playing_.clear();
}

void SoundKit::StopBGM() {
    if (bgm_) bgm_->source().Stop();
    bgm_.reset();
}

void SoundKit::Tick(double dt) {
    if (playing_.empty()) return;
    for (const auto& s : playing_) {
        AudioSource& a = s->source();
        if (a.isPlaying()) a.elapsed_ += dt;
    }
    std::erase_if(playing_, [](const std::shared_ptr<Sound>& s) {
        AudioSource& a = s->source();
        if (!a.playing_) return true;
        if (a.loop || a.paused_) return false;
        const double length = a.clip ? a.clip->length() : 0;
        if (a.elapsed_ < length) return false;
        a.Stop();
        return true;
    });
}

}  // namespace platform
