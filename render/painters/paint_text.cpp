#include "render/painters/paint_text.h"

#include <cmath>

#include "render/DrawingLibrary.h"
#include "render/painters/blit.h"

namespace render {

namespace {

// Device pixels per unit along the user space's x axis.
double deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    drawing().cairo_get_matrix(cr, &m);
    return std::hypot(m.xx, m.yx);
}

bool axisAligned(cairo_t* cr) {
    cairo_matrix_t m;
    drawing().cairo_get_matrix(cr, &m);
    return std::abs(m.xy) < 1e-9 && std::abs(m.yx) < 1e-9 && m.xx > 0 && m.yy > 0;
}

}  // namespace

void paintText(Frame& f, const void* owner, TextRequest r, double alpha) {
    cairo_t* cr = f.cr;
    // Text is drawn at the device's resolution along its x axis; rounded, so that text that did
    // not change keeps its image.
    r.scale = std::round(deviceScale(cr) * 1000) / 1000;
    if (!(r.scale > 0)) return;
    const TextImage& img = f.text.Get(owner, r);
    if (img.surface == nullptr) return;
    cairo_matrix_t outer;
    drawing().cairo_get_matrix(cr, &outer);
    if (axisAligned(cr)) {
        // Unrotated: snap to device pixels so glyphs stay as sharp as they were rasterised.
        double x = 0, y = 0;
        drawing().cairo_user_to_device(cr, &x, &y);
        drawing().cairo_identity_matrix(cr);
        drawing().cairo_set_source_surface(cr, img.surface, std::round(x + img.offsetX), std::round(y + img.offsetY));
    } else {
        drawing().cairo_scale(cr, 1 / r.scale, 1 / r.scale);
        drawing().cairo_set_source_surface(cr, img.surface, img.offsetX, img.offsetY);
        drawing().cairo_pattern_set_filter(drawing().cairo_get_source(cr), CAIRO_FILTER_GOOD);
    }
    paintAlpha(cr, alpha);
    drawing().cairo_set_matrix(cr, &outer);
}

void paintLabel(Frame& f, const platform::TextGraphic& label, bool rich, bool wrap, const Area& area) {
    TextRequest r;
    r.text = label.text;
    r.rich = rich;
    r.wrap = wrap && label.horizontalOverflow == platform::HorizontalWrapMode::Wrap;
    r.verticalOverflow = label.verticalOverflow;
    r.bestFit = label.resizeTextForBestFit;
    r.minSize = label.resizeTextMinSize;
    r.maxSize = label.resizeTextMaxSize;
    r.font = label.font;
    r.fontSize = label.fontSize;
    r.alignment = label.alignment;
    r.lineSpacing = label.lineSpacing;
    r.color = {area.color.r, area.color.g, area.color.b, 1};
    r.width = area.width();
    r.height = area.height();
    paintText(f, &label, std::move(r), area.alpha);
}

}  // namespace render
