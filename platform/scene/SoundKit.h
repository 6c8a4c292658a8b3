#pragma once
// The sound kit, headless: it keeps the state a real one would (the background music, the effect
// sounds playing, paused or not) without producing sound. An effect sound ends after its clip's
// length of real time (clips of unknown length end after one frame); the background music loops
// until replaced or stopped.
#include <memory>
#include <vector>

#include "platform/io/Assets.h"

namespace platform {

class AudioSource {
public:
    void Play();
    void Stop();
    void Pause();
    // Continues a paused source (a stopped one stays stopped).
    void Resume();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;      // playback speed factor (state only: nothing is played)
    float panStereo = 0;  // -1 left to 1 right
    bool loop = false;
    bool mute = false;

private:
    friend class SoundKit;
    bool playing_ = false;
    bool paused_ = false;
    double elapsed_ = 0;
};

class Sound {
public:
    AudioSource& source() { return source_; }
    const AudioSource& source() const { return source_; }

private:
    AudioSource source_;
};

class SoundKit {
public:
    // The current World's kit.
    static SoundKit& Instance();

    // Replaces the background music with a looping sound of clip (nullptr stops it). Sounds are
    // shared: a caller may keep one after the kit let it go (it is then stopped).
    std::shared_ptr<Sound> PlayBGM(std::shared_ptr<AudioClip> clip, float volume = 1);
    // Starts an effect sound and adds it to the playing list.
    std::shared_ptr<Sound> PlaySE(std::shared_ptr<AudioClip> clip, float volume = 1);
    // The background music, or nullptr.
    Sound* backgroundMusic() const { return bgm_.get(); }
    // The effect sounds currently playing (the background music is not among them).
    std::vector<std::shared_ptr<Sound>> playingSounds() const { return playing_; }
    // Stops every sound of the playing list.
    void StopAll();
    void StopBGM();

    // Once per frame: ends effect sounds whose clip has played out.
    void Tick(double realDeltaSeconds);
    // Nothing for Tick to do.
    bool idle() const { return playing_.empty(); }
    // The run's kit, idle: its frame stage is skipped until a sound starts.
    void DozeInRun();

private:
    std::shared_ptr<Sound> bgm_;
    std::vector<std::shared_ptr<Sound>> playing_;
    bool dozing_ = false;
};

}  // namespace platform
