#pragma once
// Surfaces painted into the current user space, shared by the painters of textured kinds.
#include <cairo.h>

#include "render/Painter.h"

namespace render {

// Paints the current source over the clip, faded by alpha (1: no fade).
void paintAlpha(cairo_t* cr, double alpha);
// Paints the source surface's (sx, sy, sw, sh) area into (dx, dy, dw, dh) of the current space.
void blit(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
          double dh, double alpha);

// Paints the whole surface s onto the parallelogram with corners ul (its upper-left pixel's
// corner), ur and ll in device pixels, faded by alpha. Nothing for a degenerate parallelogram.
void blitQuad(cairo_t* cr, cairo_surface_t* s, Point ul, Point ur, Point ll, double alpha);

}  // namespace render
