#pragma once
// Shaped and rasterised text, kept per label between frames. A label is laid out (shaped, wrapped,
// aligned) and drawn into its own surface only when something that changes its pixels changed:
// text, font, size, colour, alignment, line spacing, wrapping, rectangle or drawing scale. Every
// other frame reuses the surface, so a frame in which nothing changed shapes no text.
//
// Fonts: a label's font is the project path of a font file in the content (.ttf, .otf, .ttc), or
// a family name known to fontconfig; empty is the default family. Glyphs missing from a font come
// from fontconfig's fallback (a CJK-capable system font), so Chinese, Japanese, Korean and Latin
// text draw in any font.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <cairo.h>

#include "platform/widgets/TextGraphic.h"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace render {

// A rasterised label: a surface in device pixels and where its top-left corner goes, in device
// pixels from the rectangle's top-left corner.
struct TextImage {
    cairo_surface_t* surface = nullptr;
    double offsetX = 0, offsetY = 0;
};

struct TextRequest {
    std::string text;
    bool rich = false;
    bool wrap = true;
    std::string font;
    int fontSize = 14;
    platform::Alignment alignment = platform::Alignment::UpperLeft;
    float lineSpacing = 1;
    platform::VerticalWrapMode verticalOverflow = platform::VerticalWrapMode::Overflow;
    bool bestFit = false;
    int minSize = 10, maxSize = 40;  // the sizes best fit chooses from
    platform::Color color;
    double width = 0, height = 0;  // the rectangle in label units
    double scale = 1;              // device pixels per label unit
};

class TextCache {
public:
    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The label's image for this request, reused when the request is the label's previous one.
    const TextImage& Get(const void* label, const TextRequest& request);
    // Drops the images of labels not asked for since the previous call.
    void Sweep();

    // Layouts made so far (each one a shaping of a label's text).
    uint64_t layouts() const { return layouts_; }
    // The family name fontconfig gives a content font file; the name itself for anything else.
    std::string FamilyOf(const std::string& font);

private:
    struct Entry {
        TextRequest request;
        TextImage image;
        bool used = true;
    };
    TextImage Layout(const TextRequest& request);
    // The request's text shaped at a font size, wrapped (at whole words only when wordsOnly) and
    // ellipsized as it asks.
    PangoLayout* Shape(const TextRequest& request, int fontSize, bool wordsOnly);
    // The largest size of the request's range at which the text fits its rectangle; the least
    // size when none does.
    int BestFitSize(const TextRequest& request);

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::map<const void*, Entry> entries_;
    std::map<std::string, std::string> families_;
    uint64_t layouts_ = 0;
};

}  // namespace render
