#pragma once
// Where the sound kit's mix goes: a WAV file written in step with the run's clock (the same
// bytes on every run of a simulated clock), or SDL's audio device, which pulls the mix on its own
// thread. Without an output the kit only keeps the sounds' state.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

class AudioMixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Sounds started (true) or all of them ended (false): a device sleeps while nothing plays.
    virtual void SetActive(AudioMixer& mixer, bool active) = 0;
    // The run's real-time clock stands at `seconds`: an output that is written in step with it
    // gets the mix up to there.
    virtual void Advance(AudioMixer& mixer, double seconds) = 0;
};

// 16-bit stereo PCM at AudioMixer::kRate. The frame count up to a moment of the clock is
// floor(seconds * rate), so every frame gets the share its time step earned, the fraction carried
// over. The header's sizes are written when the output goes.
class WavFileOutput final : public AudioOutput {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit WavFileOutput(const std::string& path);
    ~WavFileOutput() override;
    void SetActive(AudioMixer&, bool) override {}
    void Advance(AudioMixer& mixer, double seconds) override;

private:
    void writeHeader();
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t frames_ = 0;
};

// SDL2's default audio device, opened the first time a sound plays (libSDL2 is loaded then, like
// the window's). Without a device the run goes on silent, after one warning.
class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    void SetActive(AudioMixer& mixer, bool active) override;
    void Advance(AudioMixer&, double) override {}

private:
    bool open(AudioMixer& mixer);
    uint32_t device_ = 0;
    bool failed_ = false;
};

}  // namespace platform
