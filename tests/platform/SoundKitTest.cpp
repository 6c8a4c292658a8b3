// The headless sound kit and the bundle cache stand-in.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/io/BundleCache.h"
#include "platform/scene/SoundKit.h"
#include "platform/widgets/GestureKit.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// A WAV clip of the given length at 1000 bytes per second.
std::shared_ptr<AudioClip> clip(double seconds) {
    // Writes 32 bits with the lowest byte first, as WAV requires: 1000 (0x3e8) becomes e8 03 00
    // 00.
    auto le = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    const auto bytes = static_cast<uint32_t>(seconds * 1000);
    // The strings with zero bytes are given their length, since otherwise they would end at the
    // first zero. The format is 8-bit mono, one byte per sample, whose silence is 0x80, so a clip
    // of 0.25 s has 250 data bytes.
    std::string wav = "RIFF" + le(36 + bytes) + "WAVE" + "fmt " + le(16) + std::string("\x01\0\x01\0", 4) + le(1000) +
                      le(1000) + std::string("\x01\0\x08\0", 4) + "data" + le(bytes) + std::string(bytes, '\x80');
    return std::make_shared<AudioClip>(wav, "clip");
}

TEST(SoundKit, BackgroundMusicPausesAndResumes) {
    World world(testing::Simulated(0.1));
    SoundKit& kit = SoundKit::Instance();
    EXPECT_EQ(kit.backgroundMusic(), nullptr);
    std::shared_ptr<Sound> bgm = kit.PlayBGM(clip(0.2));
    ASSERT_EQ(kit.backgroundMusic(), bgm.get());
    EXPECT_TRUE(bgm->source().isPlaying());
    bgm->source().Pause();
    EXPECT_FALSE(bgm->source().isPlaying());
    bgm->source().Resume();
    EXPECT_TRUE(bgm->source().isPlaying());
    // One second in total, five times the length of the clip.
    for (int i = 0; i < 10; ++i) world.RunFrame();
    EXPECT_TRUE(bgm->source().isPlaying());  // music loops
}

TEST(SoundKit, EffectsEndWhenPlayedOutAndStopAllClearsThem) {
    World world(testing::Simulated(0.1));
    SoundKit& kit = SoundKit::Instance();
    kit.PlayBGM(clip(1));
    std::shared_ptr<Sound> shortOne = kit.PlaySE(clip(0.25));
    kit.PlaySE(clip(5));
    EXPECT_EQ(kit.playingSounds().size(), 2u);
    // After 0.3 s the clip of 0.25 s has played out and the one of 5 s has not.
    for (int i = 0; i < 3; ++i) world.RunFrame();
    EXPECT_EQ(kit.playingSounds().size(), 1u);
    EXPECT_FALSE(shortOne->source().isPlaying());  // still a valid handle after it ended
    kit.StopAll();
    EXPECT_TRUE(kit.playingSounds().empty());
    EXPECT_NE(kit.backgroundMusic(), nullptr);  // music is not an effect sound
    GestureKit::Instance().enabled = false;
    EXPECT_FALSE(GestureKit::Instance().enabled);
}

TEST(SoundKit, AnEffectStartedAfterTheKitWentIdleStillPlaysOut) {
    World world(testing::Simulated(0.1));
    SoundKit& kit = SoundKit::Instance();
    kit.PlaySE(clip(0.15));
    for (int i = 0; i < 4; ++i) world.RunFrame();
    ASSERT_TRUE(kit.playingSounds().empty());  // idle: the frame no longer ticks it
    std::shared_ptr<Sound> later = kit.PlaySE(clip(0.15));
    // Starting a sound must make the kit tick again; otherwise this clip would stay in the list
    // for good. Three frames make 0.3 s, past its 0.15 s.
    for (int i = 0; i < 3; ++i) world.RunFrame();
    EXPECT_TRUE(kit.playingSounds().empty());
    EXPECT_FALSE(later->source().isPlaying());
}

TEST(BundleCache, ClearAllEmptiesAndCounts) {
    World world(testing::Simulated(0.1));
    BundleCache::Add("ui.ab", "0123");
    EXPECT_TRUE(BundleCache::Contains("ui.ab", "0123"));
    // Both strings have to match: the same name with a different second value is another entry.
    EXPECT_FALSE(BundleCache::Contains("ui.ab", "4567"));
    BundleCache::ClearAll();
    // Clearing an already empty cache is still counted, hence 2 below.
    BundleCache::ClearAll();
    EXPECT_EQ(BundleCache::ClearCount(), 2);
    EXPECT_EQ(BundleCache::size(), 0u);
    BundleCache::Add("a", "1");
    EXPECT_TRUE(BundleCache::Clear("a", "1"));
    // The entry went with the first call, so there is nothing left to remove and the answer is
    // false.
    EXPECT_FALSE(BundleCache::Clear("a", "1"));
}

}  // namespace
}  // namespace platform
