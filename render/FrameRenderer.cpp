#include "render/FrameRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Renderer.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/Text.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "render/DrawingLibrary.h"

namespace render {

namespace {

using platform::Canvas;
using platform::CanvasRenderMode;
using platform::Color;
using platform::GameObject;
using platform::Image;
using platform::RectTransform;
using platform::Vector2;
using platform::Vector3;

constexpr double kPi = std::numbers::pi;

// What the renderer does with a component, found once per component class: a dynamic_cast per
// component and frame costs more than drawing a small image.
enum class Kind : uint8_t { None, Group, Canvas, Mask, Image, Raw, Rich, Text, Graphic, Sprite };

Kind kindOf(const platform::Component& c) {
    // Classes are code: the same for every run. Few, so a list searched by address beats a hash.
    static std::vector<std::pair<const std::type_info*, Kind>> kinds;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, k] : kinds)
        if (t == type) return k;
    Kind k = Kind::None;
    if (dynamic_cast<const platform::GroupAlpha*>(&c)) k = Kind::Group;
    else if (dynamic_cast<const Canvas*>(&c)) k = Kind::Canvas;
    else if (dynamic_cast<const platform::RectMask*>(&c)) k = Kind::Mask;
    else if (dynamic_cast<const Image*>(&c)) k = Kind::Image;
    else if (dynamic_cast<const platform::RawImage*>(&c)) k = Kind::Raw;
    else if (dynamic_cast<const platform::RichTextLabel*>(&c)) k = Kind::Rich;
    else if (dynamic_cast<const platform::Text*>(&c)) k = Kind::Text;
    else if (dynamic_cast<const platform::Graphic*>(&c)) k = Kind::Graphic;
    else if (dynamic_cast<const platform::SpriteRenderer*>(&c)) k = Kind::Sprite;
    kinds.emplace_back(type, k);
    return k;
}

struct Point {
    double x = 0, y = 0;
};

// A transform's local-to-world matrix (3 × 4, rows), built down the tree as it is walked instead of
// up the parent chain for every corner of every widget.
struct Affine {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Affine Of(const platform::Transform& t) {
        const auto& q = t.localRotation;
        const auto& s = t.localScale;
        const auto& p = t.localPosition;
        Affine a;
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        const float r[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                               {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                               {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
        const float sc[3] = {s.x, s.y, s.z};
        const float pos[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a.m[i][j] = r[i][j] * sc[j];
            a.m[i][3] = pos[i];
        }
        return a;
    }
    Affine operator*(const Affine& b) const {
        Affine c;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                float v = j == 3 ? m[i][3] : 0;
                for (int k = 0; k < 3; ++k) v += m[i][k] * b.m[k][j];
                c.m[i][j] = v;
            }
        }
        return c;
    }
    Vector3 apply(float x, float y) const {
        return {m[0][0] * x + m[0][1] * y + m[0][3], m[1][0] * x + m[1][1] * y + m[1][3], m[2][0] * x + m[2][1] * y + m[2][3]};
    }
};

// One frame's drawing: the target, its height (screen y runs up, device y down) and the caches.
struct Frame {
    cairo_t* cr;
    int width, height;
    TextureCache& textures;
    TextCache& text;
    RenderStats& stats;

    Point device(const Vector3& screen) const { return {screen.x, height - screen.y}; }
};

// Screen points of a canvas's world positions: overlay canvases are in screen pixels already.
struct CanvasSpace {
    const platform::Camera* camera = nullptr;
    Vector3 toScreen(const Vector3& world) const { return camera ? camera->WorldToScreenPoint(world) : world; }
};

CanvasSpace spaceOf(const Canvas& canvas) {
    const Canvas* root = canvas.rootCanvas();
    if (root == nullptr || root->renderMode == CanvasRenderMode::ScreenSpaceOverlay) return {};
    const platform::Camera* camera = root->worldCamera.get();
    if (camera == nullptr && root->renderMode == CanvasRenderMode::WorldSpace) camera = platform::Camera::main();
    return {camera};
}

// Sets cr's matrix to the rectangle's own space with y down: (0, 0) its upper-left corner, (w, h)
// its lower-right. False when the rectangle is empty or degenerate on the screen.
bool enterRect(const Frame& f, const CanvasSpace& space, const RectTransform& rt, const Affine& world, double& w, double& h) {
    const platform::Rect r = rt.rect();
    w = r.width;
    h = r.height;
    if (!(w > 0) || !(h > 0)) return false;
    const Point ll = f.device(space.toScreen(world.apply(r.x, r.y)));
    const Point ul = f.device(space.toScreen(world.apply(r.x, r.y + r.height)));
    const Point ur = f.device(space.toScreen(world.apply(r.x + r.width, r.y + r.height)));
    cairo_matrix_t m;
    drawing().cairo_matrix_init(&m, (ur.x - ul.x) / w, (ur.y - ul.y) / w, (ll.x - ul.x) / h, (ll.y - ul.y) / h, ul.x, ul.y);
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
    drawing().cairo_set_matrix(f.cr, &m);
    return true;
}

// Device pixels per unit along the rectangle's x axis.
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

void paintAlpha(cairo_t* cr, double alpha) {
    if (alpha >= 1) drawing().cairo_paint(cr);
    else drawing().cairo_paint_with_alpha(cr, alpha);
}

// Paints the source surface's (sx, sy, sw, sh) area into (dx, dy, dw, dh) of the current space.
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

void drawImage(Frame& f, const Image& image, double w, double h, double alpha) {
    cairo_t* cr = f.cr;
    const Color& c = image.color;
    if (image.type == Image::Type::Filled && image.fillAmount() <= 0) return;
    const bool partial = image.type == Image::Type::Filled && image.fillAmount() < 1;
    if (partial) {
        drawing().cairo_save(cr);
        clipFill(cr, image, w, h);
    }
    cairo_surface_t* s = image.sprite ? f.textures.SpriteSurface(*image.sprite, c) : nullptr;
    if (s == nullptr) {
        // No sprite (or a missing texture): the rectangle in the colour.
        drawing().cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
        drawing().cairo_rectangle(cr, 0, 0, w, h);
        drawing().cairo_fill(cr);
        if (partial) drawing().cairo_restore(cr);
        return;
    }
    const double sw = drawing().cairo_image_surface_get_width(s), sh = drawing().cairo_image_surface_get_height(s);
    const platform::Vector4 b = image.sprite->border();  // left, bottom, right, top
    const bool sliced = image.type == Image::Type::Sliced && (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0);
    if (sliced) {
        // Nine patches: corners keep their pixels, edges stretch along one axis, the middle along
        // both. A rectangle smaller than its borders shrinks them in proportion.
        double l = b.x, r = b.z, t = b.w, bo = b.y;
        const double kx = l + r > w ? w / (l + r) : 1, ky = t + bo > h ? h / (t + bo) : 1;
        const double dl = l * kx, dr = r * kx, dt = t * ky, db = bo * ky;
        const double sx[4] = {0, l, sw - r, sw}, dx[4] = {0, dl, w - dr, w};
        const double sy[4] = {0, t, sh - bo, sh}, dy[4] = {0, dt, h - db, h};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                blit(cr, s, sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j], dx[i], dy[j], dx[i + 1] - dx[i],
                     dy[j + 1] - dy[j], alpha);
    } else if (image.type == Image::Type::Tiled) {
        drawing().cairo_rectangle(cr, 0, 0, w, h);
        drawing().cairo_save(cr);
        drawing().cairo_clip(cr);
        drawing().cairo_set_source_surface(cr, s, 0, 0);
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

void drawRawImage(Frame& f, const platform::RawImage& raw, double w, double h, double alpha) {
    cairo_t* cr = f.cr;
    cairo_surface_t* s = raw.texture ? f.textures.Tinted(raw.texture->texturePath(), raw.color) : nullptr;
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, 0, 0, w, h);
    drawing().cairo_clip(cr);
    if (s == nullptr) {
        drawing().cairo_set_source_rgba(cr, raw.color.r, raw.color.g, raw.color.b, alpha);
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
    drawing().cairo_matrix_init(&m, uv.width * tw / w, 0, 0, uv.height * th / h, uv.x * tw, (1 - uv.y - uv.height) * th);
    if (uv.width != 0 && uv.height != 0) {
        drawing().cairo_pattern_set_matrix(p, &m);
        drawing().cairo_set_source(cr, p);
        drawing().cairo_paint_with_alpha(cr, alpha);
    }
    drawing().cairo_pattern_destroy(p);
    drawing().cairo_restore(cr);
}

void drawText(Frame& f, const platform::TextGraphic& label, bool rich, bool wrap, double w, double h, double alpha) {
    cairo_t* cr = f.cr;
    TextRequest r;
    r.text = label.text;
    r.rich = rich;
    r.wrap = wrap;
    r.font = label.font;
    r.fontSize = label.fontSize;
    r.alignment = label.alignment;
    r.lineSpacing = label.lineSpacing;
    r.color = {label.color.r, label.color.g, label.color.b, 1};
    r.width = w;
    r.height = h;
    // Labels are drawn at the device's resolution along their x axis; rounded, so that a label
    // that did not change keeps its image.
    r.scale = std::round(deviceScale(cr) * 1000) / 1000;
    if (!(r.scale > 0)) return;
    const TextImage& img = f.text.Get(&label, r);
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

void drawGraphic(Frame& f, const CanvasSpace& space, const RectTransform& rt, const Affine& world,
                 const platform::Graphic& graphic, Kind kind, double groupAlpha) {
    const double alpha = std::clamp<double>(graphic.color.a * groupAlpha, 0, 1);
    if (alpha <= 0) return;
    cairo_t* cr = f.cr;
    cairo_matrix_t outer;
    drawing().cairo_get_matrix(cr, &outer);
    double w, h;
    if (enterRect(f, space, rt, world, w, h)) {
        ++f.stats.items;
        switch (kind) {
            case Kind::Image: drawImage(f, static_cast<const Image&>(graphic), w, h, alpha); break;
            case Kind::Raw: drawRawImage(f, static_cast<const platform::RawImage&>(graphic), w, h, alpha); break;
            case Kind::Rich: {
                const auto& rich = static_cast<const platform::RichTextLabel&>(graphic);
                drawText(f, rich, true, rich.enableWordWrapping, w, h, alpha);
                break;
            }
            case Kind::Text: {
                const auto& text = static_cast<const platform::Text&>(graphic);
                drawText(f, text, text.supportRichText, true, w, h, alpha);
                break;
            }
            default: --f.stats.items;  // graphics of other kinds show nothing themselves
        }
    }
    drawing().cairo_set_matrix(cr, &outer);
}

// Clips what follows (the object's children) to the mask's rectangle.
void clipToMask(Frame& f, const CanvasSpace& space, const RectTransform& rt, const Affine& world, const platform::RectMask& mask) {
    cairo_t* cr = f.cr;
    cairo_matrix_t outer;
    drawing().cairo_get_matrix(cr, &outer);
    double w, h;
    if (enterRect(f, space, rt, world, w, h)) {
        const platform::Rect clip = mask.clipRect();
        const platform::Rect r = rt.rect();
        // clipRect is pivot-relative with y up; the space here starts upper-left, y down.
        drawing().cairo_rectangle(cr, clip.x - r.x, r.y + r.height - (clip.y + clip.height), clip.width, clip.height);
    } else {
        drawing().cairo_rectangle(cr, 0, 0, 0, 0);  // an empty mask hides everything below it
    }
    drawing().cairo_set_matrix(cr, &outer);
    drawing().cairo_clip(cr);
}

// Walks one sorting canvas's tree in sibling order, masks clipping and group alphas multiplying.
void drawTree(Frame& f, const CanvasSpace& space, const GameObject& go, const Canvas& sorting, const Affine& parent,
              double groupAlpha) {
    if (!go.activeSelf()) return;
    const auto& components = go.components();
    // Group alphas first: they fade the object's own graphics too.
    bool hasMask = false;
    for (const auto& c : components) {
        const Kind kind = kindOf(*c);
        if (kind == Kind::Group) {
            const auto& g = static_cast<const platform::GroupAlpha&>(*c);
            if (g.enabled()) groupAlpha = g.ignoreParentGroups ? g.alpha : groupAlpha * g.alpha;
        } else if (kind == Kind::Canvas) {
            const auto& canvas = static_cast<const Canvas&>(*c);
            if (&canvas != &sorting && canvas.enabled() && canvas.sortingCanvas() != &sorting)
                return;  // a nested canvas that sorts on its own is drawn in its own turn
        } else if (kind == Kind::Mask) {
            hasMask = true;
        }
    }
    if (groupAlpha <= 0) return;
    cairo_t* cr = f.cr;
    const RectTransform* rt = go.rectTransform();
    const Affine world = parent * Affine::Of(go.transform());
    bool clipped = false;
    if (rt != nullptr) {
        for (const auto& c : components) {
            const Kind kind = kindOf(*c);
            if (kind >= Kind::Image && kind <= Kind::Graphic && static_cast<const platform::Graphic&>(*c).enabled())
                drawGraphic(f, space, *rt, world, static_cast<const platform::Graphic&>(*c), kind, groupAlpha);
        }
        for (const auto& c : components) {
            if (!hasMask || kindOf(*c) != Kind::Mask) continue;
            const auto* mask = static_cast<const platform::RectMask*>(c.get());
            if (!mask->enabled()) continue;
            if (!clipped) drawing().cairo_save(cr);
            clipped = true;
            clipToMask(f, space, *rt, world, *mask);
        }
    }
    const platform::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) drawTree(f, space, *t.GetChild(i)->gameObject(), sorting, world, groupAlpha);
    if (clipped) drawing().cairo_restore(cr);
}

void collect(const GameObject& go, std::vector<const Canvas*>& canvases, std::vector<const platform::SpriteRenderer*>& sprites) {
    if (!go.activeInHierarchy()) return;
    for (const auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        const Kind kind = kindOf(*c);
        if (kind == Kind::Canvas) {
            const auto* canvas = static_cast<const Canvas*>(c.get());
            if (canvas->sortingCanvas() == canvas) canvases.push_back(canvas);
        } else if (kind == Kind::Sprite) {
            const auto* sr = static_cast<const platform::SpriteRenderer*>(c.get());
            if (sr->sprite) sprites.push_back(sr);
        }
    }
    const platform::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) collect(*t.GetChild(i)->gameObject(), canvases, sprites);
}

void drawSprites(Frame& f, const platform::Camera& camera, std::vector<const platform::SpriteRenderer*> sprites) {
    cairo_t* cr = f.cr;
    const platform::Rect px = camera.pixelRect();
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, px.x, f.height - px.y - px.height, px.width, px.height);
    drawing().cairo_clip(cr);
    const Color& bg = camera.backgroundColor;
    drawing().cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
    drawing().cairo_paint(cr);
    // Sorting layers: "Default" first, then by name; within a layer by order; then scene order.
    auto layerKey = [](const platform::SpriteRenderer* s) {
        return std::make_tuple(s->sortingLayerName != "Default", s->sortingLayerName, s->sortingOrder);
    };
    std::stable_sort(sprites.begin(), sprites.end(), [&](auto* a, auto* b) { return layerKey(a) < layerKey(b); });
    const CanvasSpace space{&camera};
    for (const auto* sr : sprites) {
        if ((camera.cullingMask & (1 << (sr->gameObject()->layer & 31))) == 0) continue;
        const platform::Sprite& sprite = *sr->sprite;
        const Vector2 size = sr->size();
        const Vector2 pivot = sprite.pivot();
        const platform::Transform& t = sr->gameObject()->transform();
        const float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        const Point ul = f.device(space.toScreen(t.TransformPoint({x0, y0 + size.y, 0})));
        const Point ur = f.device(space.toScreen(t.TransformPoint({x0 + size.x, y0 + size.y, 0})));
        const Point ll = f.device(space.toScreen(t.TransformPoint({x0, y0, 0})));
        cairo_surface_t* s = f.textures.SpriteSurface(sprite, sr->color);
        if (s == nullptr) continue;
        const double sw = drawing().cairo_image_surface_get_width(s), sh = drawing().cairo_image_surface_get_height(s);
        cairo_matrix_t m;
        drawing().cairo_matrix_init(&m, (ur.x - ul.x) / sw, (ur.y - ul.y) / sw, (ll.x - ul.x) / sh, (ll.y - ul.y) / sh, ul.x, ul.y);
        if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12) continue;
        drawing().cairo_save(cr);
        drawing().cairo_transform(cr, &m);
        if (sr->flipX) {
            drawing().cairo_translate(cr, sw, 0);
            drawing().cairo_scale(cr, -1, 1);
        }
        if (sr->flipY) {
            drawing().cairo_translate(cr, 0, sh);
            drawing().cairo_scale(cr, 1, -1);
        }
        ++f.stats.items;
        blit(cr, s, 0, 0, sw, sh, 0, 0, sw, sh, std::clamp<double>(sr->color.a, 0, 1));
        drawing().cairo_restore(cr);
    }
    drawing().cairo_restore(cr);
}

}  // namespace

FrameRenderer::FrameRenderer(TextureSource source) : textures_(std::move(source)) {}

RenderStats FrameRenderer::stats() const {
    RenderStats s = stats_;
    s.textLayouts = text_.layouts();
    s.textureUploads = textures_.uploads();
    return s;
}

void FrameRenderer::Draw(cairo_t* cr, int width, int height) {
    Frame f{cr, width, height, textures_, text_, stats_};
    ++stats_.frames;
    drawing().cairo_save(cr);
    drawing().cairo_identity_matrix(cr);
    drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    drawing().cairo_set_source_rgba(cr, 0, 0, 0, 1);
    drawing().cairo_paint(cr);
    drawing().cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    std::vector<const Canvas*> canvases;
    std::vector<const platform::SpriteRenderer*> sprites;
    if (platform::World* world = platform::World::Current())
        for (const auto& root : world->roots()) collect(*root, canvases, sprites);

    if (const platform::Camera* main = platform::Camera::main()) drawSprites(f, *main, std::move(sprites));

    // Lowest first: a canvas is drawn before every canvas that draws above it.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return Canvas::DrawsAbove(*b, *a); });
    for (const Canvas* canvas : canvases) {
        // The walk starts at the canvas with the world matrix of its parent (and only reaches
        // canvases that are active in the hierarchy).
        const platform::Transform* up = canvas->gameObject()->transform().parent();
        std::vector<const platform::Transform*> chain;
        for (; up != nullptr; up = up->parent()) chain.push_back(up);
        Affine above;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) above = above * Affine::Of(**it);
        drawTree(f, spaceOf(*canvas), *canvas->gameObject(), *canvas, above, 1);
    }
    text_.Sweep();
    drawing().cairo_restore(cr);
}

cairo_surface_t* FrameRenderer::DrawToSurface(int width, int height) {
    cairo_surface_t* surface = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    cairo_t* cr = drawing().cairo_create(surface);
    Draw(cr, width, height);
    drawing().cairo_destroy(cr);
    drawing().cairo_surface_flush(surface);
    return surface;
}

bool FrameRenderer::WritePng(const std::filesystem::path& file, int width, int height) {
    cairo_surface_t* surface = DrawToSurface(width, height);
    // Written beside the target and renamed, so a reader never sees half a picture.
    const std::filesystem::path part = file.string() + ".part";
    const cairo_status_t status = drawing().cairo_surface_write_to_png(surface, part.c_str());
    drawing().cairo_surface_destroy(surface);
    std::error_code ec;
    if (status == CAIRO_STATUS_SUCCESS) std::filesystem::rename(part, file, ec);
    if (status != CAIRO_STATUS_SUCCESS || ec) {
        std::filesystem::remove(part, ec);
        platform::Log::Error("screenshot " + file.string() + ": " +
                             (status != CAIRO_STATUS_SUCCESS ? drawing().cairo_status_to_string(status) : ec.message()));
        return false;
    }
    return true;
}

}  // namespace render
