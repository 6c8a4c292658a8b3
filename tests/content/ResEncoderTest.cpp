#include "content/ResEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/TextRules.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;

class ResEncoderTest : public testing::Test {
protected:
    const ResEncoder encoder{{"Qp7Vd2Lm9Xa4Rt6Zk1Nc8Hs3Bw5Ye0", 24}};
};

TEST_F(ResEncoderTest, ScramblingTwiceGivesTheTextBack) {
    for (std::string text : {std::string(), std::string("local x = 1\n"), std::string("喵 猫咪公园 😺 Ünïcødé"),
                             std::string("Q"), std::string(300, 'Q')}) {
        const std::string once = encoder.EncodeTxt(text);
        EXPECT_EQ(encoder.DecodeTxt(once), text);
        if (!text.empty()) {
            EXPECT_NE(once, text);
        }
    }
    EXPECT_EQ(encoder.EncodeTxt(""), "");
    EXPECT_EQ(ResEncoder().EncodeTxt("no key"), "no key") << "without a key the scrambling is the identity";
}

TEST_F(ResEncoderTest, KeyCharacterBecomesCodeUnitZero) {
    const std::string scrambled = encoder.EncodeTxt("aQb");
    ASSERT_EQ(scrambled.size(), 3u);
    EXPECT_EQ(scrambled[1], '\0');
    EXPECT_EQ(encoder.DecodeTxt(scrambled), "aQb");
}

TEST_F(ResEncoderTest, SurrogatesStaySurrogatesUnderAKeyAbove0x7F) {
    const ResEncoder highest({"Ͽkey", 0});  // U+03FF, the highest allowed key
    const std::string text = "😺𝄞 ok é";
    const std::string once = highest.EncodeTxt(text);
    EXPECT_EQ(highest.DecodeTxt(once), text);
    // Characters outside the Basic Multilingual Plane stay four-byte sequences.
    EXPECT_EQ(once.size(), text.size() + 4);  // "ok" and spaces move from 1 to 2 bytes; é stays 2
}

// Every build of the block-wise scrambling against the code point rule, on texts of every length
// around the block size and a few long ones: mostly well-formed text, now and then a piece that
// sends a block down the exact way (malformed bytes, four-byte characters, overlong forms,
// surrogates, sequences cut short), at any place against the block edges; and keys below and
// above 0x80 (the latter take only the exact way).
TEST_F(ResEncoderTest, EveryBuildFollowsTheCodePointRule) {
    const std::vector<std::string> pieces = {"a", "Z", "\t", "\n", "\r\n", " ", "é", "ß", "天", "猫咪", "\xDF\xBF", "\xEF\xBF\xBF",
                                             "\xE0\xA0\x80", "\xED\x9F\xBF", "😺", "\x80", "\xC0\xAF", "\xC1", "\xED\xA0\x80",
                                             "\xE0\x9F\xBF", "\xF4\x90\x80\x80", "\xE6\x97", "\xC3", "\xFF", "\xF0"};
    std::mt19937 rng(3);
    std::vector<std::string> texts;
    for (size_t length = 0; length < 260; ++length) {
        for (int round = 0; round < 4; ++round) {
            std::string text;
            // Round 0 is ASCII only; the others get a piece from the whole list one time in `odds`.
            const unsigned odds = round == 0 ? 0 : round == 1 ? 2 : 40;
            while (text.size() < length) {
                const bool any = odds != 0 && rng() % odds == 0;
                text += pieces[any ? rng() % pieces.size() : rng() % 5];
            }
            texts.push_back(text);
        }
    }
    for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < 5000) text += pieces[rng() % 300 == 0 ? rng() % pieces.size() : rng() % 10];
        texts.push_back(text);
    }
    for (const char* key : {"Q", "\x7F", "\t", "Ͽ", "é", ""}) {
        const ResEncoder keyed({key, 0});
        const char16_t code = keyed.KeyCode();
        for (const platform::blocks::Build build : platform::blocks::BuildsHere()) {
            for (const std::string& text : texts) {
                ASSERT_EQ(keyed.EncodeTxt(text, build), test::ScrambleByRule(text, code))
                    << platform::blocks::NameOf(build) << " key " << key << " text " << testing::PrintToString(text);
            }
        }
    }
}

TEST_F(ResEncoderTest, KeyAtOrAbove0x400IsRefused) {
    EXPECT_THROW(ResEncoder({"Ѐ", 4}), std::runtime_error);
}

TEST_F(ResEncoderTest, EncodeBundlePrefixesBundlesAndTheManifestBundleOnly) {
    const fs::path dir = fs::path(testing::TempDir()) / "encode_bundle";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; };
    auto read = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string bundle(100, 'b'), manifest = std::string(30, 'm') + "tail", text = "not a bundle";
    write("ui.ab", bundle);
    write("AssetBundles", manifest);
    write("notes.txt", text);
    encoder.EncodeBundle(dir);
    EXPECT_EQ(read("ui.ab"), bundle.substr(0, 24) + bundle);
    EXPECT_EQ(read("AssetBundles"), manifest.substr(0, 24) + manifest);
    EXPECT_EQ(read("notes.txt"), text);

    write("short.ab", "tiny");
    EXPECT_THROW(encoder.EncodeBundle(dir), std::runtime_error);
}

}  // namespace
}  // namespace tavimoor
