/*
 * Checks how Texture2D addresses its pixels, what survives a PNG round trip and which input it
 * refuses.
 */
#include "platform/io/Texture2D.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(Texture2D, PixelsRoundTripThroughPngWithTheBottomRowFirst) {
    Texture2D t(3, 2, "swatch");
    t.SetPixel(0, 0, {1, 0, 0, 1});       // bottom left
    t.SetPixel(2, 1, {0, 0, 1, 0.5f});    // top right
    t.SetPixel(5, 5, {1, 1, 1, 1});       // outside: ignored
    // Row 0 of the buffer is the top one, so in this 3 by 2 texture pixel (0, 0) starts at byte (1
    // * 3 + 0) * 4 = 12, its red channel.
    EXPECT_EQ(t.rgba()[(1 * 3 + 0) * 4], 255) << "the bottom row is stored last";
    const auto back = Texture2D::FromPng(t.EncodeToPNG(), "copy");
    ASSERT_EQ(back->width(), 3);
    ASSERT_EQ(back->height(), 2);
    EXPECT_EQ(back->GetPixel(0, 0), (Color{1, 0, 0, 1}));
    const Color c = back->GetPixel(2, 1);
    EXPECT_NEAR(c.b, 1, 1e-6);
    // Alpha passes through 8 bits: 0.5 * 255 = 127.5 is stored as 128, so it does not come back as
    // exactly 0.5.
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(back->GetPixel(-4, 9), back->GetPixel(0, 1)) << "outside reads clamp to the edge";
    EXPECT_EQ(back->GetPixels().size(), 6u);
    EXPECT_EQ(back->GetPixels()[0], (Color{1, 0, 0, 1}));
}

TEST(Texture2D, BadInputIsRefused) {
    EXPECT_THROW(Texture2D::FromPng("not a png"), std::runtime_error);
    EXPECT_THROW(Texture2D::FromPng(std::string("\x89PNG\r\n\x1a\n", 8)), std::runtime_error) << "a signature alone";
    EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
    EXPECT_THROW(Texture2D(20000, 1), std::invalid_argument);
}

}  // namespace
}  // namespace platform
