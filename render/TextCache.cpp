/*
 * Turns label text into cached cairo surfaces with Pango and fontconfig. Get compares a request
 * with the one stored for the label and, when they differ, has Layout build a new image:
 * BestFitSize may pick the font size, Shape builds the Pango layout, and Layout draws it and works
 * out its offset. The entries own their surfaces, so replacing an entry, sweeping it or destroying
 * the cache frees them. Sweep relies on the marks Get sets, so it belongs after a frame's Get
 * calls. Font files are resolved to family names once and remembered beside the images.
 */
#include "render/TextCache.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "render/DrawingLibrary.h"
#include "render/RichText.h"

namespace render {

namespace {

// Compares every field of TextRequest, the floating-point ones exactly. A new field that changes
// the pixels must be added here too, or Get keeps returning the old image after it changes.
bool sameRequest(const TextRequest& a, const TextRequest& b) {
    return a.text == b.text && a.rich == b.rich && a.wrap == b.wrap && a.font == b.font && a.fontSize == b.fontSize &&
           a.alignment == b.alignment && a.lineSpacing == b.lineSpacing && a.verticalOverflow == b.verticalOverflow &&
           a.bestFit == b.bestFit && a.minSize == b.minSize && a.maxSize == b.maxSize && a.color == b.color && a.width == b.width &&
           a.height == b.height && a.scale == b.scale;
}

// The name must be longer than the extension, so a bare ".ttf" counts as a family name.
bool isFontFile(const std::string& name) {
    auto ends = [&](std::string_view ext) {
        return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    };
    return ends(".ttf") || ends(".otf") || ends(".ttc") || ends(".TTF") || ends(".OTF");
}

// PANGO_FC_FONT_MAP's checked cast, made through the loaded library.
PangoFcFontMap* fcFontMap(PangoFontMap* map) {
    const DrawingLibrary& lib = drawing();
    return reinterpret_cast<PangoFcFontMap*>(
        lib.g_type_check_instance_cast(reinterpret_cast<GTypeInstance*>(map), lib.pango_fc_font_map_get_type()));
}

}  // namespace

TextCache::TextCache() {
    // A font map of the cache's own, not Pango's shared default; the destructor releases it after
    // the context made from it.
    fontMap_ = drawing().pango_cairo_font_map_new();
    context_ = drawing().pango_font_map_create_context(fontMap_);
    // Fixed rendering options, so that pictures do not depend on the desktop's font settings:
    // grey-scale anti-aliasing, no hinting, unhinted metrics; 72 dpi makes a point one pixel.
    cairo_font_options_t* options = drawing().cairo_font_options_create();
    drawing().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    drawing().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    drawing().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    drawing().pango_cairo_context_set_font_options(context_, options);
    drawing().cairo_font_options_destroy(options);
    drawing().pango_cairo_context_set_resolution(context_, 72);
}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.image.surface) drawing().cairo_surface_destroy(e.image.surface);
    drawing().g_object_unref(context_);
    drawing().g_object_unref(fontMap_);
}

std::string TextCache::FamilyOf(const std::string& font) {
    if (font.empty()) return "Sans";
    if (!isFontFile(font)) return font;
    // Fallbacks are remembered as well, so a font that cannot be loaded is looked up and warned
    // about once, not on each layout.
    if (auto it = families_.find(font); it != families_.end()) return it->second;
    std::string family = "Sans";
    auto file = platform::Resources::Resolve(font);
    std::error_code ec;
    if (file && std::filesystem::is_regular_file(*file, ec)) {
        FcConfig* config = drawing().pango_fc_font_map_get_config(fcFontMap(fontMap_));
        // Without a configuration of its own the map works from fontconfig's current one, so the
        // file has to be added there.
        if (config == nullptr) config = drawing().FcConfigGetCurrent();
        const auto* path = reinterpret_cast<const FcChar8*>(file->c_str());
        int count = 0;
        FcPattern* pattern = drawing().FcFreeTypeQuery(path, 0, nullptr, &count);
        FcChar8* name = nullptr;
        // The file is added only once a family name has been read from it, since the name is what
        // Shape later asks Pango for. The name points into the pattern, so it is copied into
        // family before the pattern is destroyed.
        if (pattern != nullptr && drawing().FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch &&
            drawing().FcConfigAppFontAddFile(config, path)) {
            family = reinterpret_cast<const char*>(name);
            // The map keeps the results of earlier font lookups; without this call it could go on
            // answering as if the new file were not there.
            drawing().pango_fc_font_map_config_changed(fcFontMap(fontMap_));
        } else {
            platform::Log::Warning("font " + font + " is no font file fontconfig can read; using the default font");
        }
        if (pattern != nullptr) drawing().FcPatternDestroy(pattern);
    } else {
        platform::Log::Warning("font " + font + " is not in the content; using the default font");
    }
    families_.emplace(font, family);
    return family;
}

// The reference points into the label's map entry. Requests for other labels leave it valid; a
// changed request for the same label overwrites the image and frees its surface, and Sweep may
// remove the entry.
const TextImage& TextCache::Get(const void* label, const TextRequest& request) {
    auto it = entries_.find(label);
    if (it != entries_.end() && sameRequest(it->second.request, request)) {
        it->second.used = true;
        return it->second.image;
    }
    TextImage image = Layout(request);
    if (it == entries_.end()) {
        it = entries_.emplace(label, Entry{request, image, true}).first;
    } else {
        // The entry holds the only owning pointer to the old surface, so it is released before
        // being overwritten.
        if (it->second.image.surface) drawing().cairo_surface_destroy(it->second.image.surface);
        it->second = Entry{request, image, true};
    }
    return it->second.image;
}

// Mark and sweep over two calls: an entry used since the last call loses its mark and stays, one
// still without a mark is freed. A label last drawn in frame 1 survives the sweep of frame 1 and
// goes in that of frame 2.
void TextCache::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            if (it->second.image.surface) drawing().cairo_surface_destroy(it->second.image.surface);
            it = entries_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

// Returns a new layout that the caller must release with g_object_unref. Layout calls it for
// drawing, BestFitSize once per size it tries.
PangoLayout* TextCache::Shape(const TextRequest& r, int fontSize, bool wordsOnly) {
    using platform::VerticalWrapMode;
    const double s = r.scale;
    const double boxW = r.width * s, boxH = r.height * s;
    PangoLayout* layout = drawing().pango_layout_new(context_);
    PangoFontDescription* desc = drawing().pango_font_description_new();
    drawing().pango_font_description_set_family(desc, FamilyOf(r.font).c_str());
    // Pango sizes are in units of 1/1024 pixel: size 14 at scale 2 is 28 device pixels, passed as
    // 28672.
    drawing().pango_font_description_set_absolute_size(desc, fontSize * s * PANGO_SCALE);
    drawing().pango_layout_set_font_description(layout, desc);
    drawing().pango_font_description_free(desc);
    const bool ellipsis = r.verticalOverflow == VerticalWrapMode::Ellipsis && boxW > 0;
    if ((r.wrap || ellipsis) && boxW > 0) drawing().pango_layout_set_width(layout, static_cast<int>(boxW * PANGO_SCALE));
    // Breaking inside a word keeps an overlong word within the width when drawing. With wordsOnly
    // such a word sticks out instead, which is how BestFitSize notices that a size is too large.
    if (r.wrap && boxW > 0) drawing().pango_layout_set_wrap(layout, wordsOnly ? PANGO_WRAP_WORD : PANGO_WRAP_WORD_CHAR);
    if (ellipsis) {
        drawing().pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // Wrapped, the lines that fit the height with "…" ending the last; unwrapped, one line a
        // paragraph.
        drawing().pango_layout_set_height(layout, r.wrap ? static_cast<int>(std::max(1.0, boxH) * PANGO_SCALE) : -1);
    }
    // The alignment is read as row * 3 + column: 5 is row 1 (middle) and column 2 (right). Layout
    // splits it the same way.
    const int column = static_cast<int>(r.alignment) % 3;
    drawing().pango_layout_set_alignment(layout, column == 0 ? PANGO_ALIGN_LEFT : column == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
    if (r.lineSpacing > 0 && r.lineSpacing != 1) drawing().pango_layout_set_line_spacing(layout, r.lineSpacing);
    bool marked = false;
    if (r.rich) {
        const std::string markup = RichTextToMarkup(r.text, static_cast<float>(s));
        GError* error = nullptr;
        // The markup is parsed on trial first, because pango_layout_set_markup reports a syntax
        // error only as a warning. If parsing fails, the text is shown as written, tags included.
        if (drawing().pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
            drawing().pango_layout_set_markup(layout, markup.c_str(), -1);
            marked = true;
        } else {
            drawing().g_error_free(error);
        }
    }
    if (!marked) drawing().pango_layout_set_text(layout, r.text.c_str(), -1);
    return layout;
}

// Binary search over the size range, which takes it that a size above one that does not fit will
// not fit either. Each probe shapes the whole text again.
int TextCache::BestFitSize(const TextRequest& r) {
    const double boxW = r.width * r.scale, boxH = r.height * r.scale;
    // Forces a usable range: a minimum of 0 becomes 1, and a maximum below the minimum is raised
    // to it.
    int lo = std::max(1, r.minSize), hi = std::max(lo, r.maxSize);
    // Fitting means whole words on lines no wider than the rectangle, and lines no lower than it;
    // half a pixel spare for rounding.
    auto fits = [&](int size) {
        TextRequest plain = r;
        // With ellipsis on, Pango would shorten the text to the rectangle and sizes that are too
        // large would seem to fit.
        plain.verticalOverflow = platform::VerticalWrapMode::Overflow;  // nothing cut while measuring
        PangoLayout* layout = Shape(plain, size, true);
        PangoRectangle ink, logical;
        drawing().pango_layout_get_pixel_extents(layout, &ink, &logical);
        drawing().g_object_unref(layout);
        return logical.width <= boxW + 0.5 && logical.height <= boxH + 0.5;
    };
    if (!fits(lo)) return lo;
    while (lo < hi) {  // lo fits; the answer lies in [lo, hi]
        // Rounds up so that mid is above lo. With lo 10 and hi 11 mid is 11; rounding down would
        // give 10, and a fit would leave the range unchanged forever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

TextImage TextCache::Layout(const TextRequest& r) {
    ++layouts_;
    TextImage image;
    const double s = r.scale;
    const double boxW = r.width * s, boxH = r.height * s;
    const int fontSize = r.bestFit ? BestFitSize(r) : r.fontSize;
    // The image without a surface is cached by Get like any other, so an empty label is not laid
    // out again each frame.
    if (r.text.empty() || fontSize <= 0 || s <= 0) return image;
    PangoLayout* layout = Shape(r, fontSize, false);

    PangoRectangle ink, logical;
    drawing().pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Truncated: only the lines whose whole height lies inside the rectangle (the first one
    // always, so that a label too low for its text still shows something).
    int shownHeight = -1;
    if (r.verticalOverflow != platform::VerticalWrapMode::Overflow && logical.height > boxH + 0.5) {
        PangoLayoutIter* line = drawing().pango_layout_get_iter(layout);
        bool first = true;
        do {
            PangoRectangle lineInk, lineLogical;
            drawing().pango_layout_iter_get_line_extents(line, &lineInk, &lineLogical);
            const int bottom = PANGO_PIXELS_CEIL(lineLogical.y + lineLogical.height);
            if (!first && bottom > boxH + 0.5) break;
            shownHeight = bottom;
            first = false;
        } while (drawing().pango_layout_iter_next_line(line));
        drawing().pango_layout_iter_free(line);
        // The vertical alignment below then places the visible lines, not the whole text.
        logical.height = shownHeight - logical.y;
    }
    const int column = static_cast<int>(r.alignment) % 3;
    const int row = static_cast<int>(r.alignment) / 3;
    // Text laid out without a width is aligned in the rectangle by hand: without one the shaper
    // aligns lines only against each other.
    const bool hasWidth = (r.wrap || r.verticalOverflow == platform::VerticalWrapMode::Ellipsis) && boxW > 0;
    double x = 0;
    // In a rectangle 100 wide, text 60 wide starts at 20 when centred and at 40 when
    // right-aligned.
    if (!hasWidth) x = column == 0 ? 0 : column == 1 ? (boxW - logical.width) / 2 : boxW - logical.width;
    const double y = row == 0 ? 0 : row == 1 ? (boxH - logical.height) / 2 : boxH - logical.height;
    // The surface covers the ink (glyphs may reach outside their logical box), two pixels spare.
    int left = std::min(ink.x, logical.x) - 2, top = std::min(ink.y, logical.y) - 2;
    int right = std::max(ink.x + ink.width, logical.x + logical.width) + 2;
    int bottom = std::max(ink.y + ink.height, logical.y + logical.height) + 2;
    if (shownHeight >= 0) bottom = std::min(bottom, shownHeight + 2);
    const int w = right - left, h = bottom - top;
    // A surface is made only when both sides are between 1 and 16383 pixels; otherwise the image
    // is returned without one.
    if (w > 0 && h > 0 && w < 16384 && h < 16384) {
        image.surface = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = drawing().cairo_create(image.surface);
        // Moves the layout so that its point (left, top), often negative because of the margin,
        // lands on the surface's first pixel.
        drawing().cairo_translate(cr, -left, -top);
        if (shownHeight >= 0) {
            // Keeps ink of the hidden lines out of the spare pixels below the last shown line.
            drawing().cairo_rectangle(cr, left, top, w, shownHeight - top);
            drawing().cairo_clip(cr);
        }
        drawing().cairo_set_source_rgba(cr, r.color.r, r.color.g, r.color.b, 1);
        drawing().pango_cairo_show_layout(cr, layout);
        drawing().cairo_destroy(cr);
        // Whole-pixel offsets keep the surface on the device's pixel grid, so copying it need not
        // resample the glyphs.
        image.offsetX = std::round(x + left);
        image.offsetY = std::round(y + top);
    }
    drawing().g_object_unref(layout);
    return image;
}

}  // namespace render
