#pragma once
// The sound kit: the background music and the effect sounds, mixed into the run's audio output
// (AudioOutput.h) with each sound's volume, pitch, pan, loop and mute. Without an output (a
// headless run by default) it keeps the same state without producing sound: an effect sound then
// ends after its clip's length of real time (clips of unknown length end after one frame). With
// one, a sound ends when the mixer has played its clip out.
//
// The background music loops until replaced or stopped, and is held while the application has no
// focus. The game's two switches silence what they name: with music off a new background music
// starts paused; with effects off a new effect sound does not start.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/io/Assets.h"

namespace platform {

class AudioMixer;
class AudioOutput;
class SoundKit;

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
    float volume = 1;     // 0..1
    float pitch = 1;      // playback speed factor, resampled: 2 plays a clip in half its length
    float panStereo = 0;  // -1 left to 1 right
    bool loop = false;
    bool mute = false;

private:
    friend class SoundKit;
    bool playing_ = false;
    bool paused_ = false;
    double elapsed_ = 0;
    uint32_t starts_ = 0;       // how often Play was called: the mixer restarts the voice on a change
    SoundKit* kit_ = nullptr;   // woken when the source plays again; null once the kit let it go
};

class Sound {
public:
    AudioSource& source() { return source_; }
    const AudioSource& source() const { return source_; }

private:
    friend class SoundKit;
    AudioSource source_;
    uint64_t id_ = 0;
};

class SoundKit {
public:
    SoundKit();
    ~SoundKit();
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

    // The game's music and effects switches (on by default).
    void SetMusicOn(bool on) { musicOn_ = on; }
    void SetEffectsOn(bool on) { effectsOn_ = on; }

    // Where the mix goes from now on (nullptr: nowhere).
    void SetOutput(std::unique_ptr<AudioOutput> output);
    bool hasOutput() const { return output_ != nullptr; }
    // The run ends with its real-time clock at `clock`: the output gets the mix up to there, then goes.
    void FinishOutput(double clock);

    // Once per frame: `realDeltaSeconds` of real time passed, the real-time clock stands at `clock`,
    // the application has the focus or not. Hands the sounds to the mixer and ends those that
    // played out.
    void Tick(double realDeltaSeconds, double clock, bool focused);
    // Nothing for Tick to do.
    bool idle() const;
    // The run's kit, idle: its frame stage is skipped until a sound starts.
    void DozeInRun();

private:
    friend class AudioSource;
    void wake();
    std::shared_ptr<Sound> make(std::shared_ptr<AudioClip> clip, float volume);
    void release(Sound& sound);
    void tickTimed(double dt);
    void tickMixed(double clock, bool focused);

    std::shared_ptr<Sound> bgm_;
    std::vector<std::shared_ptr<Sound>> playing_;
    bool dozing_ = false;
    bool musicOn_ = true, effectsOn_ = true;
    uint64_t nextId_ = 1;
    // The output pulls from the mixer until it goes, so it goes first.
    std::unique_ptr<AudioMixer> mixer_;
    std::unique_ptr<AudioOutput> output_;
    bool outputActive_ = false;
};

}  // namespace platform
