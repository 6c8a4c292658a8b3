#include "render/TextCache.h"

#include <cmath>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/Log.h"
#include "platform/Resources.h"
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

}  // namespace

TextCache::TextCache() {
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    // Fixed rendering options, so that pictures do not depend on the desktop's font settings:
    // grey-scale anti-aliasing, no hinting, unhinted metrics; 72 dpi makes a point one pixel.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.image.surface) cairo_surface_destroy(e.image.surface);
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

std::string TextCache::FamilyOf(const std::string& font) {
    if (font.empty()) return "Sans";
    if (!isFontFile(font)) return font;
    if (auto it = families_.find(font); it != families_.end()) return it->second;
    std::string family = "Sans";
    auto file = platform::Resources::Resolve(font);
    std::error_code ec;
    if (file && std::filesystem::is_regular_file(*file, ec)) {
        FcConfig* config = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(fontMap_));
        if (config == nullptr) config = FcConfigGetCurrent();
        const auto* path = reinterpret_cast<const FcChar8*>(file->c_str());
        int count = 0;
        FcPattern* pattern = FcFreeTypeQuery(path, 0, nullptr, &count);
        FcChar8* name = nullptr;
        if (pattern != nullptr && FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcConfigAppFontAddFile(config, path)) {
            family = reinterpret_cast<const char*>(name);
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
        } else {
            platform::Log::Warning("font " + font + " is no font file fontconfig can read; using the default font");
        }
        if (pattern != nullptr) FcPatternDestroy(pattern);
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
        if (it->second.image.surface) cairo_surface_destroy(it->second.image.surface);
        it->second = Entry{request, image, true};
    }
    return it->second.image;
}

void TextCache::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            if (it->second.image.surface) cairo_surface_destroy(it->second.image.surface);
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

    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, FamilyOf(r.font).c_str());
    pango_font_description_set_absolute_size(desc, r.fontSize * s * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (r.wrap && boxW > 0) {
        pango_layout_set_width(layout, static_cast<int>(boxW * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    const int column = static_cast<int>(r.alignment) % 3;
    const int row = static_cast<int>(r.alignment) / 3;
    pango_layout_set_alignment(layout, column == 0 ? PANGO_ALIGN_LEFT : column == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
    if (r.lineSpacing > 0 && r.lineSpacing != 1) pango_layout_set_line_spacing(layout, r.lineSpacing);
    bool marked = false;
    if (r.rich) {
        const std::string markup = RichTextToMarkup(r.text, static_cast<float>(s));
        GError* error = nullptr;
        if (pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
            pango_layout_set_markup(layout, markup.c_str(), -1);
            marked = true;
        } else {
            g_error_free(error);
        }
    }
    if (!marked) pango_layout_set_text(layout, r.text.c_str(), -1);

    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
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
        image.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(image.surface);
        cairo_translate(cr, -left, -top);
        cairo_set_source_rgba(cr, r.color.r, r.color.g, r.color.b, 1);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        image.offsetX = std::round(x + left);
        image.offsetY = std::round(y + top);
    }
    g_object_unref(layout);
    return image;
}

}  // namespace render
