#include "content/ResEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavimoor {
namespace {

namespace fs = std::filesystem;

class ResEncoderTest : public testing::Test {
protected:
    void SetUp() override { ResEncoder::Configure("Qp7Vd2Lm9Xa4Rt6Zk1Nc8Hs3Bw5Ye0", 24); }
    void TearDown() override { ResEncoder::Configure("", 0); }
};

TEST_F(ResEncoderTest, ScramblingTwiceGivesTheTextBack) {
    for (std::string text : {std::string(), std::string("local x = 1\n"), std::string("喵 猫咪公园 😺 Ünïcødé"),
                             std::string("Q"), std::string(300, 'Q')}) {
        const std::string once = ResEncoder::EncodeTxt(text);
        EXPECT_EQ(ResEncoder::DecodeTxt(once), text);
        if (!text.empty()) {
            EXPECT_NE(once, text);
        }
    }
    EXPECT_EQ(ResEncoder::EncodeTxt(""), "");
}

TEST_F(ResEncoderTest, KeyCharacterBecomesCodeUnitZero) {
    const std::string scrambled = ResEncoder::EncodeTxt("aQb");
    ASSERT_EQ(scrambled.size(), 3u);
    EXPECT_EQ(scrambled[1], '\0');
    EXPECT_EQ(ResEncoder::DecodeTxt(scrambled), "aQb");
}

TEST_F(ResEncoderTest, SurrogatesStaySurrogatesUnderAKeyAbove0x7F) {
    ResEncoder::Configure("Ͽkey", 0);  // U+03FF, the highest allowed key
    const std::string text = "😺𝄞 ok é";
    const std::string once = ResEncoder::EncodeTxt(text);
    EXPECT_EQ(ResEncoder::DecodeTxt(once), text);
    // Characters outside the Basic Multilingual Plane stay four-byte sequences.
    EXPECT_EQ(once.size(), text.size() + 4);  // "ok" and spaces move from 1 to 2 bytes; é stays 2
}

TEST_F(ResEncoderTest, KeyAtOrAbove0x400IsRefused) {
    EXPECT_THROW(ResEncoder::Configure("Ѐ", 4), std::runtime_error);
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
    ResEncoder::EncodeBundle(dir);
    EXPECT_EQ(read("ui.ab"), bundle.substr(0, 24) + bundle);
    EXPECT_EQ(read("AssetBundles"), manifest.substr(0, 24) + manifest);
    EXPECT_EQ(read("notes.txt"), text);

    write("short.ab", "tiny");
    EXPECT_THROW(ResEncoder::EncodeBundle(dir), std::runtime_error);
}

}  // namespace
}  // namespace tavimoor
