// The screenshot encoder: what it writes decodes to the pixels drawn (as cairo's own writer
// gives them back), and the same pixels always make the same bytes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>

#include "render/PngEncoder.h"

namespace {

cairo_status_t readFrom(void* closure, unsigned char* data, unsigned int length) {
    auto* in = static_cast<std::string*>(closure);
    if (in->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, in->data(), length);
    in->erase(0, length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* decode(std::string png) { return cairo_image_surface_create_from_png_stream(readFrom, &png); }

// Rows of the two surfaces that differ (-1: not the same size).
int rowsDiffering(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return -1;
    int rows = 0;
    for (int y = 0; y < h; ++y)
        rows += std::memcmp(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a),
                            cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b), static_cast<size_t>(w) * 4) != 0;
    return rows;
}

// A picture with flat areas, gradients, anti-aliased edges and, unless opaque, see-through parts;
// or opaque noise, which deflate cannot shrink.
cairo_surface_t* picture(int w, int h, bool opaque, bool noise = false) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (noise) {
        uint32_t seed = 12345;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < w; ++x) row[x] = 0xff000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
        }
        cairo_surface_mark_dirty(s);
        return s;
    }
    cairo_t* cr = cairo_create(s);
    if (opaque) {
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
        cairo_paint(cr);
    }
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(ramp, 0, 1, 0.5, 0, 1);
    cairo_pattern_add_color_stop_rgba(ramp, 1, 0, 0.4, 1, 0.3);
    cairo_set_source(cr, ramp);
    cairo_arc(cr, w / 2.0, h / 2.0, h / 3.0, 0, 6.2832);
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
    cairo_set_source_rgba(cr, 0.9, 0.9, 0.2, 0.5);
    cairo_rectangle(cr, 3.5, 3.5, w / 4.0, h / 4.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

std::string encode(cairo_surface_t* s) {
    return render::EncodePng(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                             cairo_image_surface_get_stride(s));
}

TEST(PngEncoderTest, DecodesToThePixelsDrawn) {
    struct Case {
        const char* name;
        int w, h;
        bool opaque;
        char colourType;  // IHDR byte 25: 2 RGB, 6 RGBA
        bool noise = false;  // outgrows the encoder's first guess of the deflated size
    };
    for (const Case& c : {Case{"opaque", 1100, 700, true, 2}, Case{"see-through", 1100, 700, false, 6},
                          Case{"one pixel", 1, 1, true, 2}, Case{"small see-through", 7, 3, false, 6},
                          Case{"noise", 300, 200, true, 2, true}}) {
        cairo_surface_t* s = picture(c.w, c.h, c.opaque, c.noise);
        const std::string one = encode(s);
        ASSERT_GT(one.size(), 33u) << c.name;
        EXPECT_EQ(one[25], c.colourType) << c.name;
        EXPECT_EQ(encode(s), one) << c.name;
        // cairo's own writer and reader give back what a PNG of these pixels can hold.
        std::string viaCairo;
        ASSERT_EQ(cairo_surface_write_to_png_stream(s, appendTo, &viaCairo), CAIRO_STATUS_SUCCESS);
        cairo_surface_t* expected = decode(viaCairo);
        cairo_surface_t* got = decode(one);
        ASSERT_EQ(cairo_surface_status(got), CAIRO_STATUS_SUCCESS) << c.name;
        EXPECT_EQ(rowsDiffering(got, expected), 0) << c.name;
        if (c.opaque) {
            EXPECT_EQ(rowsDiffering(got, s), 0) << c.name;
        }
        cairo_surface_destroy(got);
        cairo_surface_destroy(expected);
        cairo_surface_destroy(s);
    }
}

TEST(PngEncoderTest, AnEmptyPictureIsAFailure) {
    std::string error;
    EXPECT_TRUE(render::EncodePng(nullptr, 0, 10, 0, &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
