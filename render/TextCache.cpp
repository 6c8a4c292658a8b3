#include "render/TextCache.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "render/DrawingLibrary.h"
#include "render/RichText.h"

namespace render {

namespace {

bool sameRequest(const TextRequest& a, const TextRequest& b) {
    return a.text == b.text && a.rich == b.rich && a.wrap == b.wrap && a.font == b.font && a.fontSize == b.fontSize &&
           a.alignment == b.alignment && a.lineSpacing == b.lineSpacing && a.color == b.color && a.width == b.width &&
           a.height == b.height && a.scale == b.scale;
}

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
    if (auto it = families_.find(font); it != families_.end()) return it->second;
    std::string family = "Sans";
    auto file = platform::Resources::Resolve(font);
    std::error_code ec;
    if (file && std::filesystem::is_regular_file(*file, ec)) {
        FcConfig* config = drawing().pango_fc_font_map_get_config(fcFontMap(fontMap_));
        if (config == nullptr) config = drawing().FcConfigGetCurrent();
        const auto* path = reinterpret_cast<const FcChar8*>(file->c_str());
        int count = 0;
        FcPattern* pattern = drawing().FcFreeTypeQuery(path, 0, nullptr, &count);
        FcChar8* name = nullptr;
        if (pattern != nullptr && drawing().FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch &&
            drawing().FcConfigAppFontAddFile(config, path)) {
            family = reinterpret_cast<const char*>(name);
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
        if (it->second.image.surface) drawing().cairo_surface_destroy(it->second.image.surface);
        it->second = Entry{request, image, true};
    }
    return it->second.image;
}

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

TextImage TextCache::Layout(const TextRequest& r) {
    ++layouts_;
    TextImage image;
    const double s = r.scale;
    const double boxW = r.width * s, boxH = r.height * s;
    if (r.text.empty() || r.fontSize <= 0 || s <= 0) return image;

    PangoLayout* layout = drawing().pango_layout_new(context_);
    PangoFontDescription* desc = drawing().pango_font_description_new();
    drawing().pango_font_description_set_family(desc, FamilyOf(r.font).c_str());
    drawing().pango_font_description_set_absolute_size(desc, r.fontSize * s * PANGO_SCALE);
    drawing().pango_layout_set_font_description(layout, desc);
    drawing().pango_font_description_free(desc);
    if (r.wrap && boxW > 0) {
        drawing().pango_layout_set_width(layout, static_cast<int>(boxW * PANGO_SCALE));
        drawing().pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    const int column = static_cast<int>(r.alignment) % 3;
    const int row = static_cast<int>(r.alignment) / 3;
    drawing().pango_layout_set_alignment(layout, column == 0 ? PANGO_ALIGN_LEFT : column == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
    if (r.lineSpacing > 0 && r.lineSpacing != 1) drawing().pango_layout_set_line_spacing(layout, r.lineSpacing);
    bool marked = false;
    if (r.rich) {
        const std::string markup = RichTextToMarkup(r.text, static_cast<float>(s));
        GError* error = nullptr;
        if (drawing().pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
            drawing().pango_layout_set_markup(layout, markup.c_str(), -1);
            marked = true;
        } else {
            drawing().g_error_free(error);
        }
    }
    if (!marked) drawing().pango_layout_set_text(layout, r.text.c_str(), -1);

    PangoRectangle ink, logical;
    drawing().pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Unwrapped text is aligned in the rectangle by hand: without a width the shaper aligns
    // lines only against each other.
    double x = 0;
    if (!(r.wrap && boxW > 0)) x = column == 0 ? 0 : column == 1 ? (boxW - logical.width) / 2 : boxW - logical.width;
    const double y = row == 0 ? 0 : row == 1 ? (boxH - logical.height) / 2 : boxH - logical.height;
    // The surface covers the ink (glyphs may reach outside their logical box), two pixels spare.
    const int left = std::min(ink.x, logical.x) - 2, top = std::min(ink.y, logical.y) - 2;
    const int right = std::max(ink.x + ink.width, logical.x + logical.width) + 2;
    const int bottom = std::max(ink.y + ink.height, logical.y + logical.height) + 2;
    const int w = right - left, h = bottom - top;
    if (w > 0 && h > 0 && w < 16384 && h < 16384) {
        image.surface = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = drawing().cairo_create(image.surface);
        drawing().cairo_translate(cr, -left, -top);
        drawing().cairo_set_source_rgba(cr, r.color.r, r.color.g, r.color.b, 1);
        drawing().pango_cairo_show_layout(cr, layout);
        drawing().cairo_destroy(cr);
        image.offsetX = std::round(x + left);
        image.offsetY = std::round(y + top);
    }
    drawing().g_object_unref(layout);
    return image;
}

}  // namespace render
