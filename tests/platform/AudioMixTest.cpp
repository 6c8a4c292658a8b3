// The sound kit's mix as written into a WAV file: volume, pan, pitch, loop, mute, pause, focus and
// stop-all, sample by sample, and the decoders behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "TestSupport.h"
#include "platform/core/RunContext.h"
#include "platform/scene/AudioDecoder.h"
#include "platform/scene/AudioMixer.h"
#include "platform/scene/AudioOutput.h"
#include "platform/scene/SoundKit.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// Scripts act on the sound kit of a simulated World before each frame, and the samples it wrote
// are compared with values from a formula. The scripted cases share one path: mix() drives the
// frames, WavFileOutput writes the file, readMix() parses it, and the Mix test checks each output
// frame against the case's own function. One rule ties the formulas together: a change made before
// frame f is heard from output frame f * 750 on. The decoder tests hand WAV, Ogg Vorbis and MP3
// bytes straight to AudioDecoder, and the last test plays through SDL's own audio thread.
constexpr double kDt = 1.0 / 64;  // exact in binary: 750 output frames a frame
constexpr int kPerFrame = 750;

// Low byte first, as WAV fields are stored. Bytes of v above the requested count are dropped, so
// le(0xC00000, 3) gives 00 00 C0.
std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// A 16-bit PCM WAV file of the samples (interleaved when stereo).
std::string wav16(const std::vector<int16_t>& samples, int channels = 1, int rate = AudioMixer::kRate) {
    std::string data;
    for (int16_t s : samples) data += le(static_cast<uint16_t>(s), 2);
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the data. Two
    // bytes a sample give a byte rate of 192000 and a block of 4 for stereo at 48000 Hz.
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4) +
           le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

// A ramp that differs at every frame and uses odd values (so halving them rounds).
std::vector<int16_t> ramp(int frames) {
    std::vector<int16_t> v;
    // 1000 frames run from -9001 to 27962 and fit in 16 bits. In a longer ramp the cast wraps from
    // index 1129 on, where 32772 becomes -32764.
    for (int i = 0; i < frames; ++i) v.push_back(static_cast<int16_t>(i * 37 - 9001));
    return v;
}

std::shared_ptr<AudioClip> clipOf(const std::vector<int16_t>& samples, int rate = AudioMixer::kRate) {
    return std::make_shared<AudioClip>(wav16(samples, 1, rate), "clip");
}

// The stereo frames of a 16-bit 48000 Hz stereo WAV file, checking its header.
std::vector<std::pair<int, int>> readMix(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in
    // this function.
    EXPECT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(36, 4), "data");
    const auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended
        // into the higher bits.
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return v;
    };
    EXPECT_EQ(u(22, 2), 2u);
    EXPECT_EQ(u(24, 4), static_cast<uint32_t>(AudioMixer::kRate));
    EXPECT_EQ(u(34, 2), 16u);
    // The size field must match what follows the 44 header bytes, so a header left with a stale
    // length fails here.
    EXPECT_EQ(u(40, 4), b.size() - 44);
    std::vector<std::pair<int, int>> frames;
    for (size_t at = 44; at + 4 <= b.size(); at += 4)
        frames.emplace_back(static_cast<int16_t>(u(at, 2)), static_cast<int16_t>(u(at + 2, 2)));
    return frames;
}

// A World on the simulated clock whose kit writes its mix into a file; `frames` frames run, with
// `each(frame)` before every one (frame 1 first).
std::vector<std::pair<int, int>> mix(int frames, const std::function<void(int, World&)>& each) {
    // Declared before the World, so the directory outlives it and still exists when the return
    // statement reads the file.
    testing::TempDir dir;
    const auto file = dir.path() / "mix.wav";
    {
        World world(testing::Simulated(kDt));
        SoundKit::Instance().SetOutput(std::make_unique<WavFileOutput>(file.string()));
        for (int f = 1; f <= frames; ++f) {
            each(f, world);
            world.RunFrame();
        }
        // Finishing takes the clock's current time, so the file ends where the run did: 4 frames
        // give 3000 output frames, the length the Mix test asserts.
        SoundKit::Instance().FinishOutput(Time::realtimeSinceStartup());
    }
    return readMix(file);
}

// Output frame n holds what the sound played n - start frames in (0 before and after it).
struct Expected {
    std::string what;
    int frames;                                            // frames of the run
    std::function<void(int, World&)> script;               // before each frame
    // Left and right on the 16-bit scale; n counts from the start of the file, leading silence
    // included.
    std::function<std::pair<int, int>(int n)> expected;    // the output frame n
};

// GoogleTest finds this function by argument lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const Expected& c, std::ostream* os) { *os << c.what; }

class Mix : public ::testing::TestWithParam<Expected> {};

TEST_P(Mix, WritesTheExpectedSamples) {
    const Expected& c = GetParam();
    const auto out = mix(c.frames, c.script);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.frames * kPerFrame)) << "a frame's share of samples each";
    int wrong = 0;
    // Stops after five bad frames, since a sound shifted by one frame would otherwise report
    // nearly its whole length.
    for (size_t n = 0; n < out.size() && wrong < 5; ++n) {
        const auto want = c.expected(static_cast<int>(n));
        // One step of slack covers rounding: half of -9001 is -4500.5, which may land on either
        // neighbour.
        if (std::abs(out[n].first - want.first) > 1 || std::abs(out[n].second - want.second) > 1) {
            ++wrong;
            ADD_FAILURE() << c.what << ": frame " << n << " is (" << out[n].first << ", " << out[n].second
                          << "), expected (" << want.first << ", " << want.second << ")";
        }
    }
}

const std::vector<int16_t> kRamp = ramp(1000);
// A sound started before frame f's stage is heard from the end of frame f's time on.
constexpr int kStart = kPerFrame;  // started before frame 1
// Turns an output frame into an index within the sound. It is negative before the start, which
// rampAt() answers with 0; a sound begun before frame 5 passes from = 3750.
int at(int n, int from = kStart) { return n - from; }
int rampAt(int i) { return i >= 0 && i < static_cast<int>(kRamp.size()) ? kRamp[static_cast<size_t>(i)] : 0; }
int half(int v) { return static_cast<int>(std::lrint(v * 0.5)); }

INSTANTIATE_TEST_SUITE_P(SoundKit, Mix, ::testing::Values(
    Expected{"half volume panned left", 4,
             [](int f, World&) {
                 // Full left pan silences the right and leaves the left at the volume's 0.5,
                 // without boosting it.
                 if (f == 1) SoundKit::Instance().PlaySE(clipOf(kRamp), 0.5f)->source().panStereo = -1;
             },
             [](int n) { return std::pair{half(rampAt(at(n))), 0}; }},
    Expected{"panned half right keeps the right and halves the left", 4,
             [](int f, World&) {
                 // Panning lowers the far side alone: at 0.5 the left gets 1 - 0.5 and the right
                 // stays at full level.
                 if (f == 1) SoundKit::Instance().PlaySE(clipOf(kRamp))->source().panStereo = 0.5f;
             },
             [](int n) { return std::pair{half(rampAt(at(n))), rampAt(at(n))}; }},
    Expected{"pitch 2 plays every other frame, in half the length", 4,
             [](int f, World&) {
                 if (f == 1) SoundKit::Instance().PlaySE(clipOf(kRamp))->source().pitch = 2;
             },
             [](int n) {
                 const int i = at(n);
                 // Output 499 of the sound takes clip sample 998; from 500 on the 1000 samples are
                 // used up.
                 const int v = i >= 0 && i < 500 ? rampAt(2 * i) : 0;
                 return std::pair{v, v};
             }},
    Expected{"a clip at half the rate is stretched between its samples", 6,
             [](int f, World&) {
                 if (f == 1) SoundKit::Instance().PlaySE(clipOf(kRamp, AudioMixer::kRate / 2));
             },
             [](int n) {
                 // Each clip sample spans two output frames, so 1000 samples last 2000. Index 1 is
                 // the mean of -9001 and -8964, and index 1999 the mean of 27962 and the 0 that
                 // rampAt() gives past the end.
                 const int i = at(n);
                 if (i < 0 || i >= 2000) return std::pair{0, 0};
                 // Between the last sample and the end the sound fades to nothing.
                 const int v = i % 2 == 0 ? rampAt(i / 2) : (rampAt(i / 2) + rampAt(i / 2 + 1)) / 2;
                 return std::pair{v, v};
             }},
    Expected{"the music loops its clip", 4,
             [](int f, World&) {
                 if (f == 1) SoundKit::Instance().PlayBGM(clipOf(ramp(100)));
             },
             [](int n) {
                 const int i = at(n);
                 // There is no upper bound: 100 samples repeat 22.5 times in the 2250 output
                 // frames left, so a gap or a doubled sample at the seam would show.
                 const int v = i >= 0 ? ramp(100)[static_cast<size_t>(i % 100)] : 0;
                 return std::pair{v, v};
             }},
    Expected{"a muted effect is silent, the music beside it is not", 4,
             [](int f, World&) {
                 if (f != 1) return;
                 // Both sounds start at the same output frame, so anything leaking from the muted
                 // one would add to the music's samples.
                 SoundKit::Instance().PlaySE(clipOf(kRamp))->source().mute = true;
                 SoundKit::Instance().PlayBGM(clipOf(ramp(100)), 0.5f);
             },
             [](int n) {
                 const int i = at(n);
                 const int v = i >= 0 ? half(ramp(100)[static_cast<size_t>(i % 100)]) : 0;
                 return std::pair{v, v};
             }},
    Expected{"paused music holds its place and goes on from there", 5,
             [](int f, World&) {
                 SoundKit& kit = SoundKit::Instance();
                 if (f == 1) kit.PlayBGM(clipOf(kRamp));
                 if (f == 2) kit.backgroundMusic()->source().Pause();
                 if (f == 4) kit.backgroundMusic()->source().Resume();
             },
             [](int n) {
                 // Heard in frame 1's time, held through frames 2 and 3, going on after frame 4.
                 if (n < kPerFrame) return std::pair{0, 0};
                 if (n < 2 * kPerFrame) return std::pair{rampAt(at(n)), rampAt(at(n))};
                 if (n < 4 * kPerFrame) return std::pair{0, 0};
                 // 750 samples were heard before the pause, so output 3000 resumes at sample 750
                 // and the loop wraps to sample 0 at output 3250.
                 const int i = (n - 4 * kPerFrame + kPerFrame) % 1000;
                 return std::pair{rampAt(i), rampAt(i)};
             }},
    Expected{"the music holds while the application has no focus", 5,
             [](int f, World& world) {
                 if (f == 1) SoundKit::Instance().PlayBGM(clipOf(kRamp));
                 if (f == 2) world.SetFocus(false);
                 if (f == 4) world.SetFocus(true);
             },
             [](int n) {
                 if (n < kPerFrame || (n >= 2 * kPerFrame && n < 4 * kPerFrame)) return std::pair{0, 0};
                 // Losing focus acts like the explicit pause: output 3000 maps to 3000 - 2250 =
                 // 750, the sample after the last one heard.
                 const int i = n < 2 * kPerFrame ? at(n) : (n - 3 * kPerFrame) % 1000;
                 return std::pair{rampAt(i), rampAt(i)};
             }},
    Expected{"stop-all cuts the effects, started again after an idle stretch", 6,
             [](int f, World&) {
                 SoundKit& kit = SoundKit::Instance();
                 if (f == 1 || f == 5) kit.PlaySE(clipOf(kRamp));
                 if (f == 2) kit.StopAll();
             },
             [](int n) {
                 if (n >= kPerFrame && n < 2 * kPerFrame) return std::pair{rampAt(at(n)), rampAt(at(n))};
                 // The second effect starts from sample 0 at output 3750. Before that the index is
                 // negative and gives silence, which also covers the stretch after StopAll() cut
                 // the first effect at 750 of its 1000 samples.
                 const int i = at(n, 5 * kPerFrame);
                 return std::pair{rampAt(i), rampAt(i)};
             }}),
    [](const ::testing::TestParamInfo<Expected>& info) { return "Case" + std::to_string(info.index); });

TEST(SoundKitMix, TheSwitchesSilenceNewSounds) {
    const auto out = mix(3, [](int f, World&) {
        SoundKit& kit = SoundKit::Instance();
        if (f != 1) return;
        kit.SetMusicOn(false);
        kit.SetEffectsOn(false);
        // With the switches off both calls still return a sound that can be queried; it is just
        // not playing and not listed.
        EXPECT_FALSE(kit.PlayBGM(clipOf(kRamp))->source().isPlaying()) << "music starts paused";
        EXPECT_FALSE(kit.PlaySE(clipOf(kRamp))->source().isPlaying());
        EXPECT_TRUE(kit.playingSounds().empty());
    });
    for (const auto& [l, r] : out) ASSERT_TRUE(l == 0 && r == 0);
}

TEST(SoundKitMix, EffectsEndWhenTheMixerPlayedThemOut) {
    std::shared_ptr<Sound> muted;
    mix(4, [&](int f, World&) {
        SoundKit& kit = SoundKit::Instance();
        if (f == 1) {
            // 1200 samples last 1.6 frames of the run, so the effect is still going before frame 2
            // and over before frame 4.
            muted = kit.PlaySE(clipOf(ramp(1200)));
            muted->source().mute = true;  // silent, but it still takes its time
        }
        if (f == 2) {
            EXPECT_TRUE(muted->source().isPlaying()) << "750 of 1200 frames played";
        }
        if (f == 4) {
            EXPECT_FALSE(muted->source().isPlaying());
            EXPECT_TRUE(kit.playingSounds().empty());
            EXPECT_FALSE(RunContext::Get().Awake(RunContext::SlotIdOf<SoundKit>())) << "an idle kit dozes";
        }
    });
}

TEST(SoundKitMix, TheSameRunWritesTheSameBytes) {
    const auto script = [](int f, World&) {
        SoundKit& kit = SoundKit::Instance();
        // 44100 Hz at pitch 1.3 advances about 1.194 clip samples per output frame, so positions
        // fall between samples and the interpolation is compared too.
        if (f == 2) kit.PlayBGM(clipOf(ramp(333), 44100), 0.7f)->source().pitch = 1.3f;
        if (f % 3 == 0) kit.PlaySE(clipOf(kRamp, 22050), 0.4f)->source().panStereo = 0.25f;
    };
    // Each call builds a new World and file. The comparison is exact, without the Mix test's
    // slack, so state carried over from the first run or a dependence on real time would show.
    EXPECT_EQ(mix(12, script), mix(12, script));
}

TEST(SoundKitMix, AClipThatCannotBeDecodedEndsWithAWarning) {
    testing::LogCapture log;
    std::shared_ptr<Sound> broken;
    // PlaySE() still hands back a sound for the bad clip. The failure appears in the log and in
    // the sound having ended, while the run goes on and writes silence.
    const auto out = mix(3, [&](int f, World&) {
        if (f == 1) broken = SoundKit::Instance().PlaySE(std::make_shared<AudioClip>("RIFF\x10\0\0\0WAVEjunkjunk", "broken"));
    });
    EXPECT_FALSE(broken->source().isPlaying());
    EXPECT_TRUE(log.contains(LogType::Warning, "cannot decode broken"));
    for (const auto& [l, r] : out) ASSERT_TRUE(l == 0 && r == 0);
}

// ---- decoders ---------------------------------------------------------------------------------

std::vector<float> decodeAll(const std::string& bytes, int* rate = nullptr) {
    // A clip that cannot be read throws out of this helper, whether on opening or on reading, and
    // RefusesWhatItCannotRead relies on that.
    auto decoder = AudioDecoder::Open(std::make_shared<AudioClip>(bytes, "clip"));
    if (rate != nullptr) *rate = decoder->rate();
    std::vector<float> all;
    // Read() counts frames, and a frame is two floats even for a mono clip, so 256 frames need 512
    // floats. A count of 0 ends the loop.
    float chunk[2 * 256];
    while (size_t n = decoder->Read(chunk, 256)) all.insert(all.end(), chunk, chunk + 2 * n);
    return all;
}

TEST(AudioDecoder, ReadsEveryWavSampleFormat) {
    // One frame, left then right: -0.5 and 0.25 in each format.
    struct Case {
        const char* what;
        int format, bits;
        std::string frame;
    };
    // 8-bit samples are unsigned around 128, so 0x40 is (64 - 128) / 128 = -0.5. The wider
    // integers are signed: 0xC000 is -16384 / 32768 = -0.5. The float row holds the bit patterns
    // of the two values.
    const std::vector<Case> cases = {
        {"8-bit", 1, 8, std::string{'\x40', '\xa0'}},
        {"16-bit", 1, 16, le(0xC000, 2) + le(0x2000, 2)},
        {"24-bit", 1, 24, le(0xC00000, 3) + le(0x200000, 3)},
        {"32-bit", 1, 32, le(0xC0000000u, 4) + le(0x20000000, 4)},
        {"float", 3, 32, le(0xBF000000u, 4) + le(0x3E800000, 4)},
    };
    for (const Case& c : cases) {
        const int block = 2 * c.bits / 8;
        const std::string wav = "RIFF" + le(36 + c.frame.size(), 4) + "WAVEfmt " + le(16, 4) + le(c.format, 2) + le(2, 2) +
                                le(8000, 4) + le(8000 * block, 4) + le(block, 2) + le(c.bits, 2) + "data" +
                                le(c.frame.size(), 4) + c.frame;
        int rate = 0;
        const auto pcm = decodeAll(wav, &rate);
        ASSERT_EQ(pcm.size(), 2u) << c.what;
        EXPECT_EQ(rate, 8000) << c.what;
        EXPECT_FLOAT_EQ(pcm[0], -0.5f) << c.what;
        EXPECT_FLOAT_EQ(pcm[1], 0.25f) << c.what;
    }
    // A mono clip plays on both sides; a data chunk longer than the file plays what is there.
    std::string cut = wav16({1000, -1000, 500});
    // The header still announces 6 data bytes but 4 remain, so two mono samples come back as four
    // floats.
    cut.resize(cut.size() - 2);
    const auto pcm = decodeAll(cut);
    ASSERT_EQ(pcm.size(), 4u);
    EXPECT_EQ(pcm[0], pcm[1]);
    EXPECT_FLOAT_EQ(pcm[2], -1000.0f / 32768);
}

// A second of a 440 Hz tone, encoded by the command line `encode` (with IN and OUT in it).
std::string encodedTone(const std::string& encoder, const std::string& encode, const testing::TempDir& dir) {
    // An empty result means there is no tone to test with, because the encoder was not found or,
    // further down, its command failed.
    if (std::system(("command -v " + encoder + " >/dev/null 2>&1").c_str()) != 0) return {};
    std::vector<int16_t> tone;
    for (int i = 0; i < 44100; ++i) tone.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
    const auto in = dir.write("tone.wav", wav16(tone, 1, 44100));
    const auto out = dir.path() / "tone.out";
    std::string command = encode;
    // The command must contain both markers: without one, find() gives npos and replace() throws.
    command.replace(command.find("IN"), 2, in.string());
    command.replace(command.find("OUT"), 3, out.string());
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return {};
    std::ifstream f(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

TEST(AudioDecoder, DecodesOggVorbisAndMp3) {
    struct Case {
        const char* encoder;
        const char* command;
    };
    for (const Case& c : {Case{"oggenc", "oggenc -Q -q 4 -o OUT IN"}, Case{"lame", "lame --quiet -b 128 IN OUT"}}) {
        testing::TempDir dir;
        const std::string bytes = encodedTone(c.encoder, c.command, dir);
        if (bytes.empty()) GTEST_SKIP() << c.encoder << " is not installed (scripts/setup-deps installs it)";
        int rate = 0;
        const auto pcm = decodeAll(bytes, &rate);
        EXPECT_EQ(rate, 44100) << c.encoder;
        // The encoders may pad a little; the tone's second and its loudness come back.
        const size_t frames = pcm.size() / 2;
        // 2400 frames are about 54 ms of slack.
        EXPECT_NEAR(static_cast<double>(frames), 44100, 2400) << c.encoder;
        double power = 0, best = 0;
        for (size_t i = 0; i < frames; ++i) power += pcm[2 * i] * pcm[2 * i];
        // The RMS of a sine is its peak over the square root of 2: 12000 / 32768 is 0.366, which
        // gives about 0.259.
        EXPECT_NEAR(std::sqrt(power / frames), 12000 / 32768.0 / std::sqrt(2.0), 0.05) << c.encoder;
        // And it is the tone: a 440 Hz sine matches it better than one a semitone off.
        for (double hz : {440.0, 466.16}) {
            // Correlating with both sine and cosine makes the strength independent of phase, which
            // encoder padding shifts. A match gives half the amplitude, about 0.183, while a 26 Hz
            // offset nearly cancels over a second.
            double s = 0, co = 0;
            for (size_t i = 0; i < frames; ++i) {
                s += pcm[2 * i] * std::sin(2 * M_PI * hz * i / 44100.0);
                co += pcm[2 * i] * std::cos(2 * M_PI * hz * i / 44100.0);
            }
            const double strength = std::hypot(s, co) / frames;
            if (hz == 440.0) {
                // 440 Hz has to stay first in the list, since the other pass compares against this
                // value.
                best = strength;
            } else {
                EXPECT_GT(best, 10 * strength) << c.encoder;
            }
        }
        EXPECT_EQ(pcm[0], pcm[1]) << c.encoder << ": mono on both sides";
    }
}

TEST(AudioDecoder, RefusesWhatItCannotRead) {
    // The first string opens with the Ogg signature but holds no stream; the second starts like
    // none of the formats.
    for (const std::string& bytes : {std::string("OggS not really"), std::string(64, '\x01')}) {
        EXPECT_THROW(decodeAll(bytes), std::runtime_error);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// SDL's "disk" driver is a real device whose thread pulls the mix and writes it to a file: the
// window run's path, without a sound card.
TEST(SoundKitDevice, SdlsAudioThreadPlaysTheMix) {
    testing::TempDir dir;
    const auto file = dir.path() / "device.raw";
    // SDL reads these variables when it opens the device, so they are set before the output is
    // created.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    // A tenth of a second of sound. Its values wrap past 16 bits on the way, which is harmless
    // because the output is compared with this same vector.
    const std::vector<int16_t> tone = ramp(4800);
    {
        World world(testing::Simulated(kDt));
        SoundKit& kit = SoundKit::Instance();
        kit.SetOutput(std::make_unique<SdlAudioOutput>());
        std::shared_ptr<Sound> sound = kit.PlaySE(clipOf(tone));
        std::shared_ptr<Sound> second = kit.PlaySE(clipOf(tone));
        // Muted, so the volume changes in the loop must leave no trace in the file.
        second->source().mute = true;
        // The main thread keeps changing what the audio thread mixes.
        for (int i = 0; i < 2000 && sound->source().isPlaying(); ++i) {
            world.RunFrame();
            second->source().volume = static_cast<float>(i % 10) / 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(sound->source().isPlaying()) << "the device played it out";
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> left;
    // The driver writes raw samples without a header: two 16-bit values a frame, of which the left
    // is kept.
    for (size_t at = 0; at + 4 <= b.size(); at += 4) {
        int16_t v;
        std::memcpy(&v, b.data() + at, 2);
        left.push_back(v);
    }
    // Silence may precede the sound. The ramp opens with -9001, so the first non-zero value is its
    // first sample.
    const auto first = std::find_if(left.begin(), left.end(), [](int16_t v) { return v != 0; });
    ASSERT_GE(std::distance(first, left.end()), static_cast<std::ptrdiff_t>(tone.size())) << "the whole clip came out";
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), first));
}

}  // namespace
}  // namespace platform
