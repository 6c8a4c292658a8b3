#include "render/PngEncoder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/io/LoadedLibraries.h"

namespace render {

namespace {

unsigned char unpremultiply(uint32_t c, uint32_t a) { return static_cast<unsigned char>((c * 255 + a / 2) / a); }

// One row as PNG bytes: filter type 0 (none), then the pixels. Each pixel is stored as four bytes
// (red, green, blue, a zero the next pixel overwrites), so the row needs one byte of room after
// it. Returns the AND of the pixels' alphas.
uint32_t rgbRow(const uint32_t* in, int width, unsigned char* out) {
    static_assert(std::endian::native == std::endian::little, "the byte order below is a little-endian word's");
    *out++ = 0;
    uint32_t alpha = 0xff;
    for (int x = 0; x < width; ++x, out += 3) {
        const uint32_t p = in[x];
        alpha &= p >> 24;
        const uint32_t bytes = (p >> 16 & 0xff) | (p & 0xff00) | (p & 0xff) << 16;  // R, G, B, 0 in memory order
        std::memcpy(out, &bytes, 4);
    }
    return alpha;
}

unsigned char* rgbaRow(const uint32_t* in, int width, unsigned char* out) {
    *out++ = 0;
    for (int x = 0; x < width; ++x, out += 4) {
        const uint32_t p = in[x], a = p >> 24;
        if (a == 0) {
            std::memset(out, 0, 4);
        } else if (a == 255) {
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out[3] = 255;
        } else {
            out[0] = unpremultiply((p >> 16) & 0xff, a);
            out[1] = unpremultiply((p >> 8) & 0xff, a);
            out[2] = unpremultiply(p & 0xff, a);
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return out;
}

// Buffers kept by each encoding thread from picture to picture: a frame's worth of fresh pages
// costs as much as deflating it.
struct Buffers {
    std::vector<uint8_t> raw, deflated, level = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
};

// The rows as one zlib stream (header, deflate, Adler-32) into out; its size.
size_t deflate(std::vector<uint8_t>& raw, std::vector<uint8_t>& levelBuffer, std::vector<uint8_t>& out) {
    const platform::IsalLibrary& isal = platform::isalLibrary();
    isal_zstream s;
    platform::StartDeflate(s, levelBuffer, raw.data(), raw.size(), IGZIP_ZLIB);
    if (out.size() < raw.size() / 4 + 4096) out.resize(raw.size() / 4 + 4096);
    while (true) {
        s.next_out = out.data() + s.total_out;
        s.avail_out = static_cast<uint32_t>(out.size() - s.total_out);
        if (isal.isal_deflate(&s) != COMP_OK) throw std::runtime_error("deflate failed");
        if (s.internal_state.state == ZSTATE_END) break;
        out.resize(out.size() * 2);
    }
    return s.total_out;
}

void put32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

void chunk(std::string& out, const char* type, const void* data, size_t size) {
    put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(static_cast<const char*>(data), size);
    const auto* typed = reinterpret_cast<const unsigned char*>(out.data() + start);
    put32(out, platform::isalLibrary().crc32_gzip_refl(0, typed, out.size() - start));
}

}  // namespace

std::string EncodePng(const unsigned char* pixels, int width, int height, int stride, std::string* error) {
    if (width < 1 || height < 1) {
        if (error) *error = "empty picture";
        return {};
    }
    try {
        thread_local Buffers buffers;
        std::vector<uint8_t>& raw = buffers.raw;
        const auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride); };
        // Taken as RGB until a pixel that is not opaque shows up; then again as RGBA.
        const size_t rgbRowBytes = 1 + static_cast<size_t>(width) * 3;
        raw.resize(height * rgbRowBytes + 1);
        bool rgb = true;
        for (int y = 0; y < height && rgb; ++y) rgb = rgbRow(row(y), width, raw.data() + y * rgbRowBytes) == 0xff;
        if (rgb) {
            raw.pop_back();
        } else {
            raw.resize(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
            unsigned char* out = raw.data();
            for (int y = 0; y < height; ++y) out = rgbaRow(row(y), width, out);
        }
        const size_t deflated = deflate(raw, buffers.level, buffers.deflated);

        std::string header;
        put32(header, static_cast<uint32_t>(width));
        put32(header, static_cast<uint32_t>(height));
        header += std::string{8, rgb ? '\x02' : '\x06', 0, 0, 0};  // depth, colour type, deflate, no filtering, no interlace
        std::string png = "\x89PNG\r\n\x1a\n";
        png.reserve(deflated + 64);
        chunk(png, "IHDR", header.data(), header.size());
        chunk(png, "IDAT", buffers.deflated.data(), deflated);
        chunk(png, "IEND", nullptr, 0);
        return png;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return {};
    }
}

}  // namespace render
