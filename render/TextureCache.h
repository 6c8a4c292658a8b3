#pragma once
// Decoded textures, kept between frames: a PNG is decoded once per project path, a sprite's area
// is cut out once (so scaling never samples its neighbours in the atlas), and a tinted copy is
// made once per tint. A frame that draws what the previous one drew decodes and copies nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include <cairo.h>

#include "platform/io/Assets.h"

namespace render {

// Where texture bytes come from: the packaged resources unless a caller says otherwise.
using TextureSource = std::function<std::optional<std::string>(const std::string& projectPath)>;

class TextureCache {
public:
    explicit TextureCache(TextureSource source);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The whole texture at a path; nullptr when it is missing or no PNG.
    cairo_surface_t* Texture(const std::string& path);
    // The sprite's area of its texture, multiplied by rgb (premultiplied pixels, so a tint is a
    // per-channel product); nullptr when the texture is missing.
    cairo_surface_t* SpriteSurface(const platform::Sprite& sprite, const platform::Color& tint);
    // The whole texture multiplied by rgb.
    cairo_surface_t* Tinted(const std::string& path, const platform::Color& tint);

    // Decodes and copies made so far (what a GPU renderer would upload).
    uint64_t uploads() const { return uploads_; }
    void Clear();

private:
    cairo_surface_t* cutOf(const platform::Sprite& sprite, uint32_t rgb);
    using Key = std::tuple<std::string, int, int, int, int, uint32_t>;
    TextureSource source_;
    std::map<std::string, cairo_surface_t*> textures_;
    std::map<Key, cairo_surface_t*> cuts_;
    // The last cut each sprite object was drawn with, checked against the sprite before use: the
    // per-frame lookup then builds no key and copies no path.
    struct Recent {
        std::string path;
        platform::Rect rect;
        uint32_t rgb = 0;
        cairo_surface_t* surface = nullptr;
    };
    std::unordered_map<const platform::Sprite*, Recent> recent_;
    uint64_t uploads_ = 0;
};

// The texture source of a run: project paths in the packaged resources.
std::optional<std::string> ReadPackagedTexture(const std::string& projectPath);

}  // namespace render
