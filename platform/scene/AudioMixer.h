#pragma once
// The mixer behind the sound kit: one voice per sound, each read from its own decoder, resampled
// to the output rate by its pitch and summed with its volume and pan into 16-bit stereo.
//
// Threads: the main thread hands the sounds' state over once per frame (Sync); the mixing, and the
// decoding it needs, runs wherever the output pulls (Render: SDL's audio thread in a window run,
// the main thread when writing a file). One mutex guards the voices; neither side holds it longer
// than one call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/io/Assets.h"

namespace platform {

class AudioDecoder;

class AudioMixer {
public:
    static constexpr int kRate = 48000;  // output frames per second, two 16-bit channels each
    static constexpr float kMaxPitch = 8;

    // What the main thread tells about one sound.
    struct VoiceState {
        uint64_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        uint32_t start = 0;  // changes when the sound is started again: the voice restarts
        float volume = 1;    // 0..1 (taken into that range)
        float pitch = 1;     // speed factor 0..kMaxPitch (likewise); 0 holds the sound where it is
        float pan = 0;       // -1 left .. 1 right; the other side is turned down, the centre keeps both
        bool loop = false;
        bool mute = false;   // silent, but it goes on playing
        bool running = true; // false: held (paused) where it is
    };

    AudioMixer();
    ~AudioMixer();

    struct Report {
        std::vector<uint64_t> finished;     // the sounds that played out since the last Sync
        std::vector<std::string> problems;  // clips that could not be decoded, one line each
    };
    // Makes the voices those of `sounds` (voices of sounds not among them go). The mixing thread
    // logs nothing itself: what it met is handed back here, to be logged on the main thread.
    Report Sync(const std::vector<VoiceState>& sounds);
    // Mixes the next `frames` frames into `out` (left, right, ...).
    void Render(int16_t* out, size_t frames);

private:
    struct Voice;
    void mixVoice(Voice& v, float* into, size_t frames);

    std::mutex mutex_;  // guards voices_ and mix_
    std::map<uint64_t, std::unique_ptr<Voice>> voices_;
    std::vector<float> mix_;
};

}  // namespace platform
