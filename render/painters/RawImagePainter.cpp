// Raw images: a whole texture mapped by its uv rectangle, repeating outside 0..1.
#include "platform/widgets/Image.h"
#include "render/DrawingLibrary.h"
#include "render/PainterTable.h"

namespace render {

namespace {

// Clips to the widget and paints the texture once as a repeating cairo pattern, whose matrix is
// built from the uv rectangle. Without a surface, the clipped widget is filled with the area's
// colour.
class RawImagePainter final : public GraphicPainterFor<platform::RawImage> {
public:
    void Paint(Frame& f, const platform::RawImage& raw, const Area& area) const override;
};

void RawImagePainter::Paint(Frame& f, const platform::RawImage& raw, const Area& area) const {
    cairo_t* cr = f.cr;
    const double w = area.width(), h = area.height(), alpha = area.alpha;
    cairo_surface_t* s = raw.texture ? f.textures.Tinted(raw.texture->texturePath(), area.color) : nullptr;
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, 0, 0, w, h);
    drawing().cairo_clip(cr);
    if (s == nullptr) {
        drawing().cairo_set_source_rgba(cr, area.color.r, area.color.g, area.color.b, alpha);
        drawing().cairo_paint(cr);
        drawing().cairo_restore(cr);
        return;
    }
    // The uv rectangle (origin lower-left, in texture fractions) spans the widget; outside [0, 1]
    // the texture repeats, so moving the rectangle scrolls a background.
    const double tw = drawing().cairo_image_surface_get_width(s), th = drawing().cairo_image_surface_get_height(s);
    const platform::Rect uv = raw.uvRect;
    cairo_pattern_t* p = drawing().cairo_pattern_create_for_surface(s);
    drawing().cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    drawing().cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_matrix_t m;
    // A pattern's matrix maps widget units to texels, not the reverse. Image rows count down while
    // uv counts up: with uv.y 0.25, uv.height 0.5 and th 100, the widget's top reads row 25 and
    // its bottom row 75.
    drawing().cairo_matrix_init(&m, uv.width * tw / w, 0, 0, uv.height * th / h, uv.x * tw, (1 - uv.y - uv.height) * th);
    // A zero uv side makes the matrix singular, which cairo treats as an error, so nothing is
    // drawn.
    if (uv.width != 0 && uv.height != 0) {
        drawing().cairo_pattern_set_matrix(p, &m);
        drawing().cairo_set_source(cr, p);
        drawing().cairo_paint_with_alpha(cr, alpha);
    }
    // The context holds its own reference to its source; this drops the one from the create call.
    drawing().cairo_pattern_destroy(p);
    drawing().cairo_restore(cr);
}

}  // namespace

void AddRawImagePainter(PainterTable& table) {
    static const RawImagePainter painter{};
    table.Add(painter);
}

}  // namespace render
