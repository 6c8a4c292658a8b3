#pragma once
// Draws the current World: the main camera's view of the scene's renderers, then the UI canvases
// in their drawing order. It reads the laid-out tree and never changes it; what it keeps between
// frames (decoded textures, rasterised labels) lives in its caches. It walks the tree, applying
// masks and group alphas; each component it meets is painted by the painter of its kind
// (PainterTable.h, render/painters/).
//
// Drawing is cairo on an ARGB32 image surface: the same pixels for the window and for screenshots,
// anti-aliased, premultiplied alpha blending, and no display needed.
#include <cstdint>
#include <filesystem>
#include <string>

#include <cairo.h>

#include "render/Painter.h"
#include "render/PainterTable.h"
#include "render/TextCache.h"
#include "render/TextureCache.h"

namespace render {

class FrameRenderer {
public:
    explicit FrameRenderer(TextureSource source = ReadPackagedTexture);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Draws a frame of width × height pixels into cr (which must target at least that much).
    void Draw(cairo_t* cr, int width, int height);
    // Draws a frame into a new image surface (the caller destroys it).
    cairo_surface_t* DrawToSurface(int width, int height);
    // Draws a frame into an image surface of the renderer's own, kept from frame to frame while the
    // size stays (drawing that nobody looks at: the headless --draw mode, drawing-cost tests).
    // Returns that surface; it stays the renderer's.
    cairo_surface_t* DrawToOwnSurface(int width, int height);
    // Draws a frame of the screen's size and writes it as a PNG; false with a log line on failure.
    // Written beside the target and renamed, so a reader never sees half a picture.
    bool WritePng(const std::filesystem::path& file, int width, int height);
    // The same into `relative` below the folder `root`, following no symbolic link below root
    // (platform::WriteFileBeneath): for paths that scripts name.
    bool WritePngBeneath(const std::filesystem::path& root, const std::string& relative, int width, int height);

    RenderStats stats() const;
    TextCache& text() { return text_; }
    TextureCache& textures() { return textures_; }
    // The built-in painters, and where a module adds the painters of kinds of its own.
    PainterTable& painters() { return painters_; }

private:
    TextureCache textures_;
    TextCache text_;
    RenderStats stats_;
    PainterTable painters_;
    cairo_surface_t* own_ = nullptr;
};

}  // namespace render
