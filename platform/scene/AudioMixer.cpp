/*
 * Keeps a short window of decoded frames for each voice and walks through it in fractional steps
 * to change rate and pitch. Sync matches voices to sounds by id and stores their new state; Render
 * then has mixVoice open the decoder if needed, fill the window, interpolate and add to a float
 * sum, which is clipped to 16 bits at the end. Ends and decoding errors met while mixing are noted
 * in the voice and wait there for the next Sync.
 */
#include "platform/scene/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/scene/AudioDecoder.h"

namespace platform {

namespace {
constexpr size_t kChunk = 1024;  // frames decoded at a time
}

struct AudioMixer::Voice {
    VoiceState state;
    std::unique_ptr<AudioDecoder> decoder;
    // Set at the first attempt even if it fails, so a bad clip is not tried again on every block.
    bool opened = false;
    std::vector<float> buf;    // decoded stereo frames; buf[0] is the clip's frame bufStart
    int64_t bufStart = 0;
    int64_t end = -1;          // the clip's frame count once the decoder ran dry (never, looping)
    int64_t sinceRewind = 0;   // frames decoded since the decoder last started over
    double pos = 0;            // the clip frame being played, with its fraction
    bool done = false, reported = false;
    std::string problem;       // why the clip could not be decoded, until reported

    // The first frame not yet held: bufStart 1000 with 2048 floats gives 2024.
    int64_t decodedUpTo() const { return bufStart + static_cast<int64_t>(buf.size() / 2); }

    void restart() {
        if (decoder) decoder->Rewind();
        buf.clear();
        bufStart = 0;
        end = -1;
        sinceRewind = 0;
        pos = 0;
        done = reported = false;
    }

    // Decodes until frame `frame` is held or the clip ended; a looping clip starts over at its end.
    void decodeThrough(int64_t frame) {
        float chunk[kChunk * 2];
        while (decodedUpTo() <= frame && end < 0) {
            const size_t n = decoder->Read(chunk, kChunk);
            buf.insert(buf.end(), chunk, chunk + 2 * n);
            sinceRewind += static_cast<int64_t>(n);
            // A short read means the clip ended.
            if (n == kChunk) continue;
            // Frame numbers keep growing over the rounds: in a looping clip of 1000 frames, frame
            // 1000 is the first one again. A round that gave no frames sets end instead, or an
            // empty clip would rewind forever.
            if (state.loop && sinceRewind > 0) {
                decoder->Rewind();
                sinceRewind = 0;
            } else {
                end = decodedUpTo();
            }
        }
    }
    float at(int64_t frame, int channel) const {
        // Past the end the neighbour is silence, so the last frame fades towards zero.
        if (frame < bufStart || frame >= decodedUpTo()) return 0;
        return buf[2 * static_cast<size_t>(frame - bufStart) + channel];
    }
};

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

AudioMixer::Report AudioMixer::Sync(const std::vector<VoiceState>& sounds) {
    std::lock_guard lock(mutex_);
    std::map<uint64_t, std::unique_ptr<Voice>> next;
    Report report;
    for (const VoiceState& s : sounds) {
        auto it = voices_.find(s.id);
        std::unique_ptr<Voice> v;
        if (it == voices_.end()) {
            v = std::make_unique<Voice>();
        } else {
            v = std::move(it->second);
            // Compared with the state of the last Sync, which is why v->state is replaced only
            // further down. With the same clip the decoder is kept and rewound; a new clip is
            // opened later, by mixVoice.
            if (v->state.start != s.start || v->state.clip != s.clip) {
                if (v->state.clip != s.clip) {
                    v->decoder.reset();
                    v->opened = false;
                }
                v->restart();
            }
        }
        if (!v->problem.empty()) report.problems.push_back(std::move(v->problem));
        // A moved-from string has no promised content, and leftovers would be reported again.
        v->problem.clear();
        // Told once; the voice then stays silent until it is restarted or dropped. A clip that
        // failed to decode sets done too, so it also counts as finished.
        if (v->done && !v->reported) {
            report.finished.push_back(s.id);
            v->reported = true;
        }
        v->state = s;
        next.emplace(s.id, std::move(v));
    }
    voices_ = std::move(next);
    return report;
}

void AudioMixer::Render(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    // The voices add to this, so it must start as silence.
    mix_.assign(frames * 2, 0.0f);
    for (auto& [id, v] : voices_)
        if (!v->done && v->state.running) mixVoice(*v, mix_.data(), frames);
    for (size_t i = 0; i < frames * 2; ++i) {
        // Loud sums saturate instead of wrapping round: 0.5 gives 16384, while 1.0 gives 32768 and
        // is cut to 32767.
        const long s = std::lrint(mix_[i] * 32768.0f);
        out[i] = static_cast<int16_t>(std::clamp(s, -32768L, 32767L));
    }
}

void AudioMixer::mixVoice(Voice& v, float* into, size_t frames) {
    if (!v.opened) {
        v.opened = true;
        try {
            v.decoder = AudioDecoder::Open(v.state.clip);
        } catch (const std::exception& e) {
            v.problem = std::string("SoundKit: ") + e.what();
            v.done = true;
            return;
        }
    }
    // After a failed open, restart clears done but opened stays true, so a voice can get here
    // without a decoder.
    if (!v.decoder) return;
    const VoiceState& s = v.state;
    const float volume = s.mute ? 0 : std::clamp(s.volume, 0.0f, 1.0f);
    const float pan = std::clamp(s.pan, -1.0f, 1.0f);
    // A pan of 0.5 halves the left and leaves the right whole.
    const float left = volume * (pan > 0 ? 1 - pan : 1);
    const float right = volume * (pan < 0 ? 1 + pan : 1);
    // Clip frames per output frame: 44100 Hz at pitch 1 gives 0.91875.
    const double step = static_cast<double>(std::clamp(s.pitch, 0.0f, kMaxPitch)) * v.decoder->rate() / kRate;
    for (size_t i = 0; i < frames; ++i) {
        const auto k = static_cast<int64_t>(std::floor(v.pos));
        // One frame further than k, because the interpolation below needs the next one too.
        v.decodeThrough(k + 1);
        if (v.end >= 0 && k >= v.end) {
            v.done = true;
            break;
        }
        // At pos 10.25 the sample is three quarters frame 10 and one quarter frame 11.
        const auto frac = static_cast<float>(v.pos - static_cast<double>(k));
        for (int c = 0; c < 2; ++c) {
            const float a = v.at(k, c);
            const float sample = a + (v.at(k + 1, c) - a) * frac;
            into[2 * i + c] += sample * (c == 0 ? left : right);
        }
        v.pos += step;
    }
    // What was played is not needed again (a looping clip is decoded afresh on its next round).
    const int64_t keep = std::min(static_cast<int64_t>(std::floor(v.pos)), v.decodedUpTo());
    if (keep > v.bufStart) {
        // keep stops at what is decoded, as a large step can carry pos beyond the window. Two
        // floats go per frame, and bufStart moves along so that frame numbers still fit.
        v.buf.erase(v.buf.begin(), v.buf.begin() + 2 * (keep - v.bufStart));
        v.bufStart = keep;
    }
}

}  // namespace platform
