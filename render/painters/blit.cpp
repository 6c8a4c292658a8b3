#include "render/painters/blit.h"

#include <cmath>

#include "render/DrawingLibrary.h"

namespace render {

void paintAlpha(cairo_t* cr, double alpha) {
    if (alpha >= 1) drawing().cairo_paint(cr);
    else drawing().cairo_paint_with_alpha(cr, alpha);
}

void blit(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
          double dh, double alpha) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_matrix_t m;
    drawing().cairo_get_matrix(cr, &m);
    // Unscaled, unrotated, on whole pixels: the texture's pixels land as they are, which is the
    // common case of UI and the one cairo copies fastest.
    // Float layout leaves a scale of 0.99999 or a position of 10.00001 where 1 and 10 were meant.
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    if (near(sw, dw) && near(sh, dh) && near(m.xx, 1) && near(m.yy, 1) && near(m.xy, 0) && near(m.yx, 0)) {
        double x = dx, y = dy;
        drawing().cairo_user_to_device(cr, &x, &y);
        if (near(x, std::round(x)) && near(y, std::round(y))) {
            x = std::round(x);
            y = std::round(y);
            drawing().cairo_identity_matrix(cr);
            drawing().cairo_set_source_surface(cr, s, x - sx, y - sy);
            const bool whole = sx == 0 && sy == 0 && near(sw, drawing().cairo_image_surface_get_width(s)) &&
                               near(sh, drawing().cairo_image_surface_get_height(s));
            if (whole) {
                // The source's own extent bounds the paint: no path to build.
                paintAlpha(cr, alpha);
            } else if (alpha >= 1) {
                drawing().cairo_rectangle(cr, x, y, dw, dh);
                drawing().cairo_fill(cr);
            } else {
                drawing().cairo_save(cr);
                drawing().cairo_rectangle(cr, x, y, dw, dh);
                drawing().cairo_clip(cr);
                drawing().cairo_paint_with_alpha(cr, alpha);
                drawing().cairo_restore(cr);
            }
            drawing().cairo_set_matrix(cr, &m);
            return;
        }
    }
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, dx, dy, dw, dh);
    drawing().cairo_clip(cr);
    drawing().cairo_translate(cr, dx, dy);
    drawing().cairo_scale(cr, dw / sw, dh / sh);
    drawing().cairo_set_source_surface(cr, s, -sx, -sy);
    cairo_pattern_t* p = drawing().cairo_get_source(cr);
    // Pad: edges of a cut sprite repeat their own pixels instead of fading into transparency.
    drawing().cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    drawing().cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    paintAlpha(cr, alpha);
    drawing().cairo_restore(cr);
}

void blitQuad(cairo_t* cr, cairo_surface_t* s, Point ul, Point ur, Point ll, double alpha) {
    const double sw = drawing().cairo_image_surface_get_width(s), sh = drawing().cairo_image_surface_get_height(s);
    cairo_matrix_t m;
    drawing().cairo_matrix_init(&m, (ur.x - ul.x) / sw, (ur.y - ul.y) / sw, (ll.x - ul.x) / sh, (ll.y - ul.y) / sh, ul.x, ul.y);
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;
    drawing().cairo_save(cr);
    drawing().cairo_transform(cr, &m);
    blit(cr, s, 0, 0, sw, sh, 0, 0, sw, sh, alpha);
    drawing().cairo_restore(cr);
}

}  // namespace render
