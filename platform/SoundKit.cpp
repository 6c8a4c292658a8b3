/*
 * Models playback as flags and an elapsed time on each AudioSource. SoundKit owns one background
 * sound and a list of effects; PlayBGM and PlaySE start them, and Tick advances the effects and
 * frees those that have ended.
 */
#include "platform/SoundKit.h"

#include <algorithm>

#include "platform/World.h"
#include "platform/detail/WorldServices.h"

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

SoundKit& SoundKit::Instance() { return World::Get().services().sound; }
GestureKit& GestureKit::Instance() { return World::Get().services().gesture; }

Sound* SoundKit::PlayBGM(std::shared_ptr<AudioClip> clip, float volume) {
    if (!clip) {
        StopBGM();
        return nullptr;
    }
    // Assigning destroys the previous background Sound, so a pointer returned for it must not be
    // used afterwards.
    bgm_ = std::make_unique<Sound>();
    AudioSource& s = bgm_->source();
    s.clip = std::move(clip);
    s.volume = volume;
    s.loop = true;
    s.Play();
    return bgm_.get();
}

Sound* SoundKit::PlaySE(std::shared_ptr<AudioClip> clip, float volume) {
    if (!clip) return nullptr;
    auto sound = std::make_unique<Sound>();
    AudioSource& s = sound->source();
    s.clip = std::move(clip);
    s.volume = volume;
    s.Play();
    // The list owns the Sound through a unique_ptr, so the returned pointer survives later
    // additions but not the sound's removal by Tick or StopAll.
    playing_.push_back(std::move(sound));
    return playing_.back().get();
}

std::vector<Sound*> SoundKit::playingSounds() const {
    std::vector<Sound*> out;
    for (const auto& s : playing_) out.push_back(s.get());
    return out;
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
    std::erase_if(playing_, [](const std::unique_ptr<Sound>& s) {
        const AudioSource& a = s->source();
        if (!a.playing_) return true;
        if (a.loop) return false;
        // A source without a clip has length 0 and is removed here unless it is paused.
        const double length = a.clip ? a.clip->length() : 0;
        return !a.paused_ && a.elapsed_ >= length;
    });
}

}  // namespace platform
