/*
 * Decodes PNG textures and makes cut-out and tinted copies of them, each kept as an ARGB32 cairo
 * surface. Texture fetches bytes through the source and decodes them; SpriteSurface, by way of
 * cutOf, and Tinted build their copies from its result. Failures are stored as null surfaces, so
 * they are not tried again before Clear. The cache owns the surfaces it returns: callers borrow
 * them, and Clear or the destructor ends their life.
 */
#include "render/TextureCache.h"

#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "render/DrawingLibrary.h"

namespace render {

namespace {

// A read position in bytes owned by the caller, which must outlive the decoding.
struct PngReader {
    const std::string* bytes;
    size_t at = 0;
};

// Hands over the full length asked for or nothing. A truncated file thus puts the surface into an
// error state, which Texture checks.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Clamps before scaling so that the result fits a byte, and rounds to nearest: 0.5 gives 127.5,
// stored as 128.
uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Packs the tint as 0xRRGGBB, the form used in cache keys; white is 0xffffff. Only r, g and b take
// part, so colours that agree in them after rounding share one copy.
uint32_t packTint(const platform::Color& c) {
    return (uint32_t{channel(c.r)} << 16) | (uint32_t{channel(c.g)} << 8) | channel(c.b);
}

// Multiplies the colour channels of an ARGB32 surface in place.
void tint(cairo_surface_t* s, uint32_t rgb) {
    if (rgb == 0xffffff) return;
    // Cairo must finish pending drawing before its pixels are touched directly, and be told of the
    // change afterwards by mark_dirty.
    drawing().cairo_surface_flush(s);
    const uint32_t tr = (rgb >> 16) & 0xff, tg = (rgb >> 8) & 0xff, tb = rgb & 0xff;
    unsigned char* data = drawing().cairo_image_surface_get_data(s);
    const int stride = drawing().cairo_image_surface_get_stride(s);
    const int w = drawing().cairo_image_surface_get_width(s), h = drawing().cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and may exceed w * 4, so rows are found by byte offset.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // A channel of 200 with a tint of 128 becomes 25600 / 255 = 100. No channel grows, so
            // each stays at or below the unchanged alpha, as premultiplied pixels require.
            const uint32_t r = ((p >> 16) & 0xff) * tr / 255, g = ((p >> 8) & 0xff) * tg / 255, b = (p & 0xff) * tb / 255;
            row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
        }
    }
    drawing().cairo_surface_mark_dirty(s);
}

}  // namespace

std::optional<std::string> ReadPackagedTexture(const std::string& projectPath) {
    return platform::Resources::ReadBytes(projectPath);
}

TextureCache::TextureCache(TextureSource source) : source_(std::move(source)) {}

TextureCache::~TextureCache() { Clear(); }

// recent_ only borrows surfaces owned by cuts_, so it has to be emptied together with it.
void TextureCache::Clear() {
    for (auto& [k, s] : textures_)
        if (s) drawing().cairo_surface_destroy(s);
    for (auto& [k, s] : cuts_)
        if (s) drawing().cairo_surface_destroy(s);
    textures_.clear();
    cuts_.clear();
    recent_.clear();
}

cairo_surface_t* TextureCache::Texture(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    cairo_surface_t* surface = nullptr;
    if (auto bytes = path.empty() ? std::nullopt : source_(path)) {
        PngReader reader{&*bytes};
        surface = drawing().cairo_image_surface_create_from_png_stream(readPng, &reader);
        // On failure cairo returns a surface in an error state, not null; it still has to be
        // destroyed.
        if (drawing().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            drawing().cairo_surface_destroy(surface);
            surface = nullptr;
            platform::Log::Warning("texture " + path + " is no readable PNG");
        } else if (drawing().cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
            // Opaque PNGs decode as RGB24; everything drawn is ARGB32 so that tints and cuts share one path.
            cairo_surface_t* argb = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawing().cairo_image_surface_get_width(surface),
                                                               drawing().cairo_image_surface_get_height(surface));
            cairo_t* cr = drawing().cairo_create(argb);
            drawing().cairo_set_source_surface(cr, surface, 0, 0);
            drawing().cairo_paint(cr);
            drawing().cairo_destroy(cr);
            drawing().cairo_surface_destroy(surface);
            surface = argb;
        }
        ++uploads_;
    }
    textures_.emplace(path, surface);
    return surface;
}

cairo_surface_t* TextureCache::SpriteSurface(const platform::Sprite& sprite, const platform::Color& color) {
    const platform::Rect& r = sprite.rect();
    const uint32_t rgb = packTint(color);
    // The sprite's address alone proves nothing: the object may have changed, or another may now
    // live there. Path, area and tint are therefore compared before the surface is reused.
    if (auto hit = recent_.find(&sprite);
        hit != recent_.end() && hit->second.rgb == rgb && hit->second.rect == r && hit->second.path == sprite.texturePath())
        return hit->second.surface;
    cairo_surface_t* cut = cutOf(sprite, rgb);
    recent_[&sprite] = Recent{sprite.texturePath(), r, rgb, cut};
    return cut;
}

cairo_surface_t* TextureCache::cutOf(const platform::Sprite& sprite, uint32_t rgb) {
    const platform::Rect& r = sprite.rect();
    // The area is rounded to whole pixels, so sprites whose areas round alike share one cut.
    const Key key{sprite.texturePath(), static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                  static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)), rgb};
    auto it = cuts_.find(key);
    if (it != cuts_.end()) return it->second;
    cairo_surface_t* texture = Texture(sprite.texturePath());
    cairo_surface_t* cut = nullptr;
    const int w = std::get<3>(key), h = std::get<4>(key);
    if (texture != nullptr && w > 0 && h > 0) {
        cut = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = drawing().cairo_create(cut);
        drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // A sprite at (64, 32) shifts the texture by (-64, -32), bringing that pixel to the cut's
        // origin. The SOURCE operator copies pixels with their alpha instead of blending them.
        drawing().cairo_set_source_surface(cr, texture, -std::get<1>(key), -std::get<2>(key));
        drawing().cairo_paint(cr);
        drawing().cairo_destroy(cr);
        // The tint is applied to the cut, never to the shared texture, which other tints still
        // need untouched.
        tint(cut, std::get<5>(key));
        ++uploads_;
    }
    cuts_.emplace(key, cut);
    return cut;
}

cairo_surface_t* TextureCache::Tinted(const std::string& path, const platform::Color& color) {
    const uint32_t rgb = packTint(color);
    // White changes nothing, so the texture itself is returned and no copy is made.
    if (rgb == 0xffffff) return Texture(path);
    // The area of -1 marks a whole texture. cutOf makes surfaces only for positive sizes, so none
    // of them can be found under this key.
    const Key key{path, -1, -1, -1, -1, rgb};
    auto it = cuts_.find(key);
    if (it != cuts_.end()) return it->second;
    cairo_surface_t* texture = Texture(path);
    cairo_surface_t* copy = nullptr;
    if (texture != nullptr) {
        copy = drawing().cairo_surface_create_similar_image(texture, CAIRO_FORMAT_ARGB32, drawing().cairo_image_surface_get_width(texture),
                                                  drawing().cairo_image_surface_get_height(texture));
        cairo_t* cr = drawing().cairo_create(copy);
        drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        drawing().cairo_set_source_surface(cr, texture, 0, 0);
        drawing().cairo_paint(cr);
        drawing().cairo_destroy(cr);
        tint(copy, rgb);
        ++uploads_;
    }
    cuts_.emplace(key, copy);
    return copy;
}

}  // namespace render
