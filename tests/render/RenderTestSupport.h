#pragma once
// Pictures for the renderer tests: textures painted in code, encoded as PNG, and a comparison of a
// drawn frame with a golden picture kept in tests/render/golden.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace render::testing {

inline cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

inline std::string EncodePng(cairo_surface_t* s) {
    std::string bytes;
    cairo_surface_write_to_png_stream(s, appendPng, &bytes);
    return bytes;
}

// The atlas texture of the tests, 64 × 32: "frame" (0, 0, 32, 32) a dark 6-pixel border around a
// light middle; "dot" (32, 0, 32, 32) an orange disc on transparency.
inline std::string AtlasPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.15, 0.25, 0.45);
    cairo_rectangle(cr, 0, 0, 32, 32);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.9, 1);
    cairo_rectangle(cr, 6, 6, 20, 20);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 0.55, 0.1, 1);
    cairo_arc(cr, 48, 16, 15, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png = EncodePng(s);
    cairo_surface_destroy(s);
    return png;
}

// A 16 × 16 checker, for repeating raw images.
inline std::string CheckerPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.3, 0.7, 0.3);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.9, 0.95, 0.6);
    cairo_rectangle(cr, 0, 0, 8, 8);
    cairo_rectangle(cr, 8, 8, 8, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png = EncodePng(s);
    cairo_surface_destroy(s);
    return png;
}

// A w × h image of one opaque colour, for sliced and tiled images whose joints must not show.
inline std::string SolidPng(int w, int h, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png = EncodePng(s);
    cairo_surface_destroy(s);
    return png;
}

struct Difference {
    int width = 0, height = 0;     // of the drawn frame; 0 when the golden is missing
    int goldenWidth = 0, goldenHeight = 0;
    int pixelsOver = 0;            // pixels with a channel further off than the tolerance
    int worst = 0;                 // the largest channel difference
};

// Compares surface with golden/<name>.png: every channel within `tolerance` of the golden.
// With TAVIMOOR_UPDATE_GOLDENS=1 in the environment, the golden is written instead.
inline Difference CompareWithGolden(cairo_surface_t* s, const std::string& name, int tolerance) {
    const std::filesystem::path file = std::filesystem::path(TAVIMOOR_GOLDENS) / (name + ".png");
    const char* update = std::getenv("TAVIMOOR_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") cairo_surface_write_to_png(s, file.c_str());
    Difference d;
    // A copy of what was drawn, beside the build, for a person to look at when the test fails.
    cairo_surface_write_to_png(s, (std::filesystem::temp_directory_path() / ("tavimoor-" + name + ".png")).c_str());
    cairo_surface_t* g = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(g) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(g);
        return d;
    }
    cairo_surface_flush(s);
    d.width = cairo_image_surface_get_width(s);
    d.height = cairo_image_surface_get_height(s);
    d.goldenWidth = cairo_image_surface_get_width(g);
    d.goldenHeight = cairo_image_surface_get_height(g);
    if (d.width == d.goldenWidth && d.height == d.goldenHeight) {
        for (int y = 0; y < d.height; ++y) {
            const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
            const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(g) + y * cairo_image_surface_get_stride(g));
            for (int x = 0; x < d.width; ++x) {
                int worst = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((a[x] >> shift) & 0xff) - static_cast<int>((b[x] >> shift) & 0xff)));
                d.worst = std::max(d.worst, worst);
                if (worst > tolerance) ++d.pixelsOver;
            }
        }
    }
    cairo_surface_destroy(g);
    return d;
}

}  // namespace render::testing
