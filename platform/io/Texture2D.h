#pragma once
// A 2D texture's pixels in memory, decoded from PNG (8 bits a channel, RGBA, rows top first), or
// made empty and filled by code. Headless: nothing is uploaded; a renderer reads the pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

class Texture2D : public Object {
public:
    // Throws std::invalid_argument for a size that is not positive or too large (16384 a side).
    Texture2D(int32_t width, int32_t height, std::string name = {});
    // The image of PNG bytes (any PNG colour type, converted to RGBA); throws std::runtime_error
    // naming what is wrong when the bytes are not a PNG it can read.
    static std::shared_ptr<Texture2D> FromPng(std::string_view bytes, std::string name = {});

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // (0, 0) is the bottom-left pixel, as scripts of this kind of engine expect; outside the image
    // the nearest edge pixel answers (clamped).
    Color GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, Color c);
    // Every pixel, rows bottom first.
    std::vector<Color> GetPixels() const;
    // RGBA bytes, rows top first (as PNG and most drawing libraries keep them).
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // The pixels as PNG bytes.
    std::string EncodeToPNG() const;

private:
    size_t offset(int32_t x, int32_t y) const;
    int32_t width_, height_;
    std::vector<uint8_t> rgba_;
};

}  // namespace platform
