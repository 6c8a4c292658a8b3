// The sound a packed game makes, written by `--audio-out`: the mix of its scripts' sounds under the
// game's music and effects switches, the same bytes on every run of the simulated clock.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

constexpr int kPerFrame = 750;  // --dt 0.015625 at 48000 frames a second

std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

int ramp(int i) { return i * 13 - 12001; }

// 2000 frames of a mono 16-bit 48000 Hz ramp.
std::string rampWav() {
    std::string data;
    for (int i = 0; i < 2000; ++i) data += le(static_cast<uint16_t>(ramp(i)), 2);
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(48000, 4) +
           le(96000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Frame 2: an effect at half volume panned left. Frame 4: music, with the music switch turned off
// in the same frame; frame 6: switched on again. Frame 8: the effects switch off, then an effect.
// Frame 10: effects on, a looping muted effect; 11: unmuted; 12: paused; 13: resumed.
const char* const kScript = R"(
LuaMain = {}
local clip, looping
function LuaMain.InitAndRun()
    clip = Host.ResourceManager.LoadAudio("Assets/Audio/ramp.wav")
    local game = Host.GameMain.Instance
    game.OpenBGM = true
    game.OpenSE = true
end
function LuaMain.Update()
    local n = Host.Time.frameCount
    local game = Host.GameMain.Instance
    if n == 2 then
        local s = Host.SoundKit.PlaySE(clip, 0.5)
        s.panStereo = -1
    elseif n == 4 then
        Host.SoundKit.PlayBGM(clip)
        game.OpenBGM = false
    elseif n == 6 then
        game.OpenBGM = true
    elseif n == 8 then
        game.OpenSE = false
        local s = Host.SoundKit.PlaySE(clip)
        Host.Logger.Log("effect while switched off plays: " .. tostring(s.isPlaying))
    elseif n == 10 then
        game.OpenSE = true
        looping = Host.SoundKit.PlaySE(clip)
        looping.loop = true
        looping.mute = true
    elseif n == 11 then
        looping.mute = false
        Host.Logger.Log("loop " .. tostring(looping.loop) .. ", mute " .. tostring(looping.mute))
    elseif n == 12 then
        looping:Pause()
        Host.Logger.Log("paused plays: " .. tostring(looping.isPlaying))
    elseif n == 13 then
        looping:Resume()
    end
end
)";

TEST(Sound, AudioOutWritesTheMixUnderTheSwitches) {
    Project p("sound_switches");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kScript);
    p.Write("Assets/Audio/ramp.wav", rampWav());
    const auto first = p.root / "first.wav", second = p.root / "second.wav";
    for (const auto& file : {first, second}) {
        Result r = p.Run({"--dt", "0.015625", "--frames", "15", "--audio-out", file.string(), "--fail-on-error"});
        ASSERT_EQ(r.status, 0) << r.Text();
        EXPECT_TRUE(r.Has("Log: effect while switched off plays: false")) << r.Text();
        EXPECT_TRUE(r.Has("Log: loop true, mute false")) << r.Text();
        EXPECT_TRUE(r.Has("Log: paused plays: false")) << r.Text();
    }
    const std::string bytes = readFile(first);
    EXPECT_EQ(bytes, readFile(second)) << "the same run writes the same bytes";
    ASSERT_EQ(bytes.size(), 44u + 15 * kPerFrame * 4);
    const auto sample = [&](int frame, int channel) {
        const size_t at = 44 + 4 * static_cast<size_t>(frame) + 2 * channel;
        return static_cast<int16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    int wrong = 0;
    for (int n = 0; n < 15 * kPerFrame && wrong < 5; ++n) {
        int left = 0, right = 0;
        if (n >= 2 * kPerFrame && n < 2 * kPerFrame + 2000) left = static_cast<int>(std::lrint(ramp(n - 2 * kPerFrame) * 0.5));
        if (n >= 6 * kPerFrame) left = right = ramp((n - 6 * kPerFrame) % 2000);  // the music, from its start
        // The looping effect: heard once unmuted, held while paused, going on where it was.
        if (n >= 11 * kPerFrame && n < 12 * kPerFrame) left = right = left + ramp((n - 10 * kPerFrame) % 2000);
        if (n >= 13 * kPerFrame) left = right = left + ramp((n - 13 * kPerFrame + 2 * kPerFrame) % 2000);
        if (std::abs(sample(n, 0) - left) > 1 || std::abs(sample(n, 1) - right) > 1) {
            ++wrong;
            ADD_FAILURE() << "frame " << n << ": (" << sample(n, 0) << ", " << sample(n, 1) << "), expected (" << left
                          << ", " << right << ")";
        }
    }
}

TEST(Sound, AudioOutThatCannotBeWrittenStopsTheRun) {
    Project p("sound_unwritable");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", "LuaMain = { InitAndRun = function() end }");
    Result r = p.Run({"--dt", "0.02", "--frames", "2", "--audio-out", (p.root / "missing/dir/out.wav").string()});
    EXPECT_EQ(r.status, 2) << r.Text();
    EXPECT_TRUE(r.HasPrefix("tavimoor: --audio-out: cannot write ")) << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
