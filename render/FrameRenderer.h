#pragma once
// Draws the current World: the main camera's view of the scene's sprite renderers, then the UI
// canvases in their drawing order. It reads the laid-out tree and never changes it; what it keeps
// between frames (decoded textures, rasterised labels) lives in its caches.
//
// Drawing is cairo on an ARGB32 image surface: the same pixels for the window and for screenshots,
// anti-aliased, premultiplied alpha blending, and no display needed.
#include <cstdint>
#include <filesystem>
#include <string>

#include <cairo.h>

#include "render/TextCache.h"
#include "render/TextureCache.h"

namespace render {

// Counters since the renderer was made; a frame's share is the difference around it.
struct RenderStats {
    uint64_t frames = 0;
    uint64_t items = 0;           // images, labels and sprites drawn
    uint64_t textLayouts = 0;     // labels shaped and rasterised
    uint64_t textureUploads = 0;  // textures decoded, cut or tinted
};

class FrameRenderer {
public:
    explicit FrameRenderer(TextureSource source = ReadPackagedTexture);

    // Draws a frame of width × height pixels into cr (which must target at least that much).
    void Draw(cairo_t* cr, int width, int height);
    // Draws a frame into a new image surface (the caller destroys it).
    cairo_surface_t* DrawToSurface(int width, int height);
    // Draws a frame of the screen's size and writes it as a PNG; false with a log line on failure.
    bool WritePng(const std::filesystem::path& file, int width, int height);

    RenderStats stats() const;
    TextCache& text() { return text_; }
    TextureCache& textures() { return textures_; }

private:
    TextureCache textures_;
    TextCache text_;
    RenderStats stats_;
};

}  // namespace render
