// Sprite renderers: the sprite at 100 pixels a world unit round its pivot, tinted and flipped.
#include <algorithm>
#include <cmath>

#include "platform/scene/Renderer.h"
#include "platform/world/GameObject.h"
#include "render/DrawingLibrary.h"
#include "render/PainterTable.h"
#include "render/painters/blit.h"

namespace render {

namespace {

using platform::SpriteRenderer;

// Takes three corners of the sprite to the screen, builds one matrix from image pixels to those
// corners, adds the flips and lets blit draw the image under it.
class SpritePainter final : public RendererPainterFor<SpriteRenderer> {
public:
    void Paint(Frame& f, const CanvasSpace& camera, const SpriteRenderer& sr) const override;
};

void SpritePainter::Paint(Frame& f, const CanvasSpace& camera, const SpriteRenderer& sr) const {
    if (!sr.sprite) return;
    cairo_t* cr = f.cr;
    const platform::Sprite& sprite = *sr.sprite;
    const platform::Vector2 size = sr.size();
    const platform::Vector2 pivot = sprite.pivot();
    const platform::Transform& t = sr.gameObject()->transform();
    // The lower-left corner seen from the pivot, y up: size 2 by 1 with pivot (0.5, 0.5) gives
    // (-1, -0.5), which puts ul at (-1, 0.5).
    const float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    const Point ul = f.device(camera.toScreen(t.TransformPoint({x0, y0 + size.y, 0})));
    const Point ur = f.device(camera.toScreen(t.TransformPoint({x0 + size.x, y0 + size.y, 0})));
    const Point ll = f.device(camera.toScreen(t.TransformPoint({x0, y0, 0})));
    cairo_surface_t* s = f.textures.SpriteSurface(sprite, sr.color);
    if (s == nullptr) return;
    const double sw = drawing().cairo_image_surface_get_width(s), sh = drawing().cairo_image_surface_get_height(s);
    cairo_matrix_t m;
    // Pixel (0, 0) goes to ul, (sw, 0) to ur and (0, sh) to ll; the fourth corner follows from
    // these.
    drawing().cairo_matrix_init(&m, (ur.x - ul.x) / sw, (ur.y - ul.y) / sw, (ll.x - ul.x) / sh, (ll.y - ul.y) / sh, ul.x, ul.y);
    // A sprite squashed to no area has no invertible matrix, and cairo_transform would put the
    // context in an error state.
    if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12) return;
    drawing().cairo_save(cr);
    drawing().cairo_transform(cr, &m);
    // Mirrors within the image's own box, so an off-centre pivot does not move the rectangle: with
    // sw 64, x 10 lands at 54.
    if (sr.flipX) {
        drawing().cairo_translate(cr, sw, 0);
        drawing().cairo_scale(cr, -1, 1);
    }
    if (sr.flipY) {
        drawing().cairo_translate(cr, 0, sh);
        drawing().cairo_scale(cr, 1, -1);
    }
    blit(cr, s, 0, 0, sw, sh, 0, 0, sw, sh, std::clamp<double>(sr.color.a, 0, 1));
    drawing().cairo_restore(cr);
}

}  // namespace

void AddSpritePainter(PainterTable& table) {
    static const SpritePainter painter{};
    table.Add(painter);
}

}  // namespace render
