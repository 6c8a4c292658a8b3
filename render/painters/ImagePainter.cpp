// Images: a sprite stretched, nine-sliced, tiled or partly filled over the rectangle; without a
// sprite, the rectangle in the image's colour.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/widgets/Image.h"
#include "render/DrawingLibrary.h"
#include "render/PainterTable.h"
#include "render/painters/blit.h"

namespace render {

namespace {

using platform::Image;

constexpr double kPi = std::numbers::pi;

// The fill of a filled image: the visible share as a clip path in the rectangle's space.
void clipFill(cairo_t* cr, const Image& image, double w, double h) {
    const double a = image.fillAmount();
    const int origin = image.fillOrigin;
    using FM = Image::FillMethod;
    switch (image.fillMethod) {
        case FM::Horizontal:  // origin 0 left, 1 right
            if (origin == 1) drawing().cairo_rectangle(cr, w * (1 - a), 0, w * a, h);
            else drawing().cairo_rectangle(cr, 0, 0, w * a, h);
            break;
        case FM::Vertical:  // origin 0 bottom, 1 top
            if (origin == 1) drawing().cairo_rectangle(cr, 0, 0, w, h * a);
            else drawing().cairo_rectangle(cr, 0, h * (1 - a), w, h * a);
            break;
        default: {
            // Angles in this y-down space grow clockwise on the screen.
            double cx, cy, start, total;
            if (image.fillMethod == FM::Radial90) {
                // Origin: the corner 0 lower-left, 1 upper-left, 2 upper-right, 3 lower-right.
                static constexpr double kCorner[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
                const int o = ((origin % 4) + 4) % 4;
                cx = kCorner[o][0] * w;
                cy = kCorner[o][1] * h;
                start = -kPi / 2 + o * kPi / 2;
                total = kPi / 2;
            } else if (image.fillMethod == FM::Radial180) {
                // Origin: the edge 0 bottom, 1 left, 2 top, 3 right; the centre is its middle.
                static constexpr double kEdge[4][3] = {{0.5, 1, kPi / 2}, {0, 0.5, kPi}, {0.5, 0, -kPi / 2}, {1, 0.5, 0}};
                const int o = ((origin % 4) + 4) % 4;
                cx = kEdge[o][0] * w;
                cy = kEdge[o][1] * h;
                start = kEdge[o][2] + kPi / 2;
                total = kPi;
            } else {
                // Origin: the direction 0 bottom, 1 right, 2 top, 3 left from the centre.
                static constexpr double kStart[4] = {kPi / 2, 0, -kPi / 2, kPi};
                cx = w / 2;
                cy = h / 2;
                start = kStart[((origin % 4) + 4) % 4];
                total = 2 * kPi;
            }
            if (!image.fillClockwise) start += total;  // counter-clockwise sweeps back from the far edge
            const double sweep = total * a;
            const double r = 2 * std::hypot(w, h);
            drawing().cairo_move_to(cr, cx, cy);
            if (image.fillClockwise) drawing().cairo_arc(cr, cx, cy, r, start, start + sweep);
            else drawing().cairo_arc_negative(cr, cx, cy, r, start, start - sweep);
            drawing().cairo_close_path(cr);
            break;
        }
    }
    drawing().cairo_clip(cr);
}

cairo_matrix_t matrixOf(cairo_t* cr) {
    cairo_matrix_t m;
    drawing().cairo_get_matrix(cr, &m);
    return m;
}

// Nine patches: corners keep their pixels, edges stretch along one axis, the middle along both. A
// rectangle smaller than its borders shrinks them in proportion. Neighbouring patches must meet on
// a whole device pixel: two anti-aliased half-covered edges over each other let the background
// through, a light or dark line at every joint. Unrotated, the joints are snapped to the device
// grid; rotated, the patches are put together unrotated in a picture of their own first, which is
// then drawn as one.
void paintSliced(cairo_t* cr, cairo_surface_t* s, const platform::Vector4& b, double sw, double sh, double w, double h,
                 double alpha) {
    const double l = b.x, r = b.z, t = b.w, bo = b.y;  // border: left, bottom, right, top
    const double kx = l + r > w ? w / (l + r) : 1, ky = t + bo > h ? h / (t + bo) : 1;
    const double sx[4] = {0, l, sw - r, sw}, sy[4] = {0, t, sh - bo, sh};
    double dx[4] = {0, l * kx, w - r * kx, w}, dy[4] = {0, t * ky, h - bo * ky, h};
    const cairo_matrix_t m = matrixOf(cr);
    auto patches = [&](cairo_t* target, double a) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                blit(target, s, sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j], dx[i], dy[j], dx[i + 1] - dx[i],
                     dy[j + 1] - dy[j], a);
    };
    if (m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0) {
        // Each joint to the device pixel edge nearest it, and back into the rectangle's space.
        for (double& x : dx) x = (std::round(m.xx * x + m.x0) - m.x0) / m.xx;
        for (double& y : dy) y = (std::round(m.yy * y + m.y0) - m.y0) / m.yy;
        patches(cr, alpha);
        return;
    }
    // Device pixels per unit along each of the rectangle's axes.
    const double ux = std::hypot(m.xx, m.yx), uy = std::hypot(m.xy, m.yy);
    const int pw = static_cast<int>(std::ceil(w * ux)), ph = static_cast<int>(std::ceil(h * uy));
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192) return;
    cairo_surface_t* picture = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* pc = drawing().cairo_create(picture);
    for (double& x : dx) x = std::round(x * ux);
    for (double& y : dy) y = std::round(y * uy);
    dx[3] = pw;
    dy[3] = ph;
    patches(pc, 1);  // faded once, as a whole, below
    drawing().cairo_destroy(pc);
    blit(cr, picture, 0, 0, pw, ph, 0, 0, w, h, alpha);
    drawing().cairo_surface_destroy(picture);
}

class ImagePainter final : public GraphicPainterFor<Image> {
public:
    void Paint(Frame& f, const Image& image, const Area& area) const override;
};

void ImagePainter::Paint(Frame& f, const Image& image, const Area& area) const {
    cairo_t* cr = f.cr;
    const double w = area.width(), h = area.height(), alpha = area.alpha;
    const platform::Color& c = area.color;
    if (image.type == Image::Type::Filled && image.fillAmount() <= 0) return;
    const bool partial = image.type == Image::Type::Filled && image.fillAmount() < 1;
    if (partial) {
        drawing().cairo_save(cr);
        clipFill(cr, image, w, h);
    }
    const std::shared_ptr<platform::Sprite>& sprite = image.activeSprite();
    cairo_surface_t* s = sprite ? f.textures.SpriteSurface(*sprite, c) : nullptr;
    if (s == nullptr) {
        // No sprite (or a missing texture): the rectangle in the colour.
        drawing().cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
        drawing().cairo_rectangle(cr, 0, 0, w, h);
        drawing().cairo_fill(cr);
        if (partial) drawing().cairo_restore(cr);
        return;
    }
    const double sw = drawing().cairo_image_surface_get_width(s), sh = drawing().cairo_image_surface_get_height(s);
    const platform::Vector4 b = sprite->border();  // left, bottom, right, top
    const bool sliced = image.type == Image::Type::Sliced && (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0);
    if (sliced) {
        paintSliced(cr, s, b, sw, sh, w, h, alpha);
    } else if (image.type == Image::Type::Tiled) {
        drawing().cairo_rectangle(cr, 0, 0, w, h);
        drawing().cairo_save(cr);
        drawing().cairo_clip(cr);
        // Unscaled, the tiles start on a whole device pixel, so that they keep their texels sharp
        // wherever the rectangle lands.
        double ox = 0, oy = 0;
        if (const auto m = matrixOf(cr); std::abs(m.xx - 1) < 1e-3 && std::abs(m.yy - 1) < 1e-3 && m.xy == 0 && m.yx == 0) {
            ox = std::round(m.x0) - m.x0;
            oy = std::round(m.y0) - m.y0;
        }
        drawing().cairo_set_source_surface(cr, s, ox, oy);
        drawing().cairo_pattern_set_extend(drawing().cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        paintAlpha(cr, alpha);
        drawing().cairo_restore(cr);
    } else {
        double dx = 0, dy = 0, dw = w, dh = h;
        if (image.preserveAspect) {
            const double k = std::min(w / sw, h / sh);
            dw = sw * k;
            dh = sh * k;
            dx = (w - dw) / 2;
            dy = (h - dh) / 2;
        }
        blit(cr, s, 0, 0, sw, sh, dx, dy, dw, dh, alpha);
    }
    if (partial) drawing().cairo_restore(cr);
}

}  // namespace

void AddImagePainter(PainterTable& table) {
    static const ImagePainter painter{};
    table.Add(painter);
}

}  // namespace render
