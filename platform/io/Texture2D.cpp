/*
 * Converts between PNG bytes and a block of RGBA bytes through libpng's simplified API, and reads
 * or writes single pixels as float colours. The block is sized once by the constructor, which
 * decoding also goes through, so its length stays width * height * 4. Pixel access by coordinate
 * goes through one offset calculation that flips the rows, while decoding and encoding pass the
 * block to libpng unflipped.
 */
#include "platform/io/Texture2D.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

constexpr int32_t kMaxSide = 16384;

// Rounds to nearest instead of truncating: 0.5 gives 127.5, stored as 128. A byte read as v / 255
// therefore comes back as the same byte.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Texture2D::Texture2D(int32_t width, int32_t height, std::string name) : Object(std::move(name)), width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("Texture2D: a size of " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

std::shared_ptr<Texture2D> Texture2D::FromPng(std::string_view bytes, std::string name) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error("Texture2D: not a readable PNG (" + std::string(image.message) + ")");
    // Checked before the pixel block is allocated, since the header alone decides its size. From
    // here on the read state is open and must be freed on an early exit.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        throw std::runtime_error("Texture2D: the PNG's size is out of range");
    }
    // Set after the header read, which fills in the file's own format; libpng converts to this one
    // while decoding.
    image.format = PNG_FORMAT_RGBA;
    auto texture = std::make_shared<Texture2D>(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), std::move(name));
    if (!png_image_finish_read(&image, nullptr, texture->rgba_.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("Texture2D: the PNG cannot be decoded (" + message + ")");
    }
    return texture;
}

size_t Texture2D::offset(int32_t x, int32_t y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // With width 10 and height 4, pixel (2, 0) is in row 3, at byte (3 * 10 + 2) * 4 = 128.
    const int32_t row = height_ - 1 - y;  // stored top first, addressed bottom first
    return (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
}

Color Texture2D::GetPixel(int32_t x, int32_t y) const {
    const uint8_t* p = &rgba_[offset(x, y)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color c) {
    // Must come before offset(), whose clamping would turn an outside write into a change of an
    // edge pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;  // as the engine does: outside is ignored
    uint8_t* p = &rgba_[offset(x, y)];
    p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
    return out;
}

std::string Texture2D::EncodeToPNG() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes the bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba_.data(), 0, nullptr))
        throw std::runtime_error("Texture2D: cannot encode PNG (" + std::string(image.message) + ")");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba_.data(), 0, nullptr))
        throw std::runtime_error("Texture2D: cannot encode PNG (" + std::string(image.message) + ")");
    out.resize(size);
    return out;
}

}  // namespace platform
