#include "render/FrameRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/RichTextLabel.h"
#include "platform/Text.h"
#include "platform/World.h"
#include "platform/scene/Renderer.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GroupAlpha.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"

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

struct Point {
    double x = 0, y = 0;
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
bool enterRect(const Frame& f, const CanvasSpace& space, const RectTransform& rt, double& w, double& h) {
    const auto corners = rt.GetWorldCorners();
    const Vector2 size = rt.size();
    w = size.x;
    h = size.y;
    if (!(w > 0) || !(h > 0)) return false;
    const Point ll = f.device(space.toScreen(corners[0]));
    const Point ul = f.device(space.toScreen(corners[1]));
    const Point ur = f.device(space.toScreen(corners[2]));
    cairo_matrix_t m;
    cairo_matrix_init(&m, (ur.x - ul.x) / w, (ur.y - ul.y) / w, (ll.x - ul.x) / h, (ll.y - ul.y) / h, ul.x, ul.y);
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
    cairo_set_matrix(f.cr, &m);
    return true;
}

// Device pixels per unit along the rectangle's x axis.
double deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return std::hypot(m.xx, m.yx);
}

bool axisAligned(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return std::abs(m.xy) < 1e-9 && std::abs(m.yx) < 1e-9 && m.xx > 0 && m.yy > 0;
}

// Paints the source surface's (sx, sy, sw, sh) area into (dx, dy, dw, dh) of the current space.
void blit(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
          double dh, double alpha) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, s, -sx, -sy);
    cairo_pattern_t* p = cairo_get_source(cr);
    // Pad: edges of a cut sprite repeat their own pixels instead of fading into transparency.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The fill of a filled image: the visible share as a clip path in the rectangle's space.
void clipFill(cairo_t* cr, const Image& image, double w, double h) {
    const double a = image.fillAmount();
    const int origin = image.fillOrigin;
    using FM = Image::FillMethod;
    switch (image.fillMethod) {
        case FM::Horizontal:  // origin 0 left, 1 right
            if (origin == 1) cairo_rectangle(cr, w * (1 - a), 0, w * a, h);
            else cairo_rectangle(cr, 0, 0, w * a, h);
            break;
        case FM::Vertical:  // origin 0 bottom, 1 top
            if (origin == 1) cairo_rectangle(cr, 0, 0, w, h * a);
            else cairo_rectangle(cr, 0, h * (1 - a), w, h * a);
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
            cairo_move_to(cr, cx, cy);
            if (image.fillClockwise) cairo_arc(cr, cx, cy, r, start, start + sweep);
            else cairo_arc_negative(cr, cx, cy, r, start, start - sweep);
            cairo_close_path(cr);
            break;
        }
    }
    cairo_clip(cr);
}

void drawImage(Frame& f, const Image& image, double w, double h, double alpha) {
    cairo_t* cr = f.cr;
    const Color& c = image.color;
    if (image.type == Image::Type::Filled && image.fillAmount() <= 0) return;
    cairo_save(cr);
    if (image.type == Image::Type::Filled && image.fillAmount() < 1) clipFill(cr, image, w, h);
    cairo_surface_t* s = image.sprite ? f.textures.SpriteSurface(*image.sprite, c) : nullptr;
    if (s == nullptr) {
        // No sprite (or a missing texture): the rectangle in the colour.
        cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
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
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint_with_alpha(cr, alpha);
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
    cairo_restore(cr);
}

void drawRawImage(Frame& f, const platform::RawImage& raw, double w, double h, double alpha) {
    cairo_t* cr = f.cr;
    cairo_surface_t* s = raw.texture ? f.textures.Tinted(raw.texture->texturePath(), raw.color) : nullptr;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    if (s == nullptr) {
        cairo_set_source_rgba(cr, raw.color.r, raw.color.g, raw.color.b, alpha);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    // The uv rectangle (origin lower-left, in texture fractions) spans the widget; outside [0, 1]
    // the texture repeats, so moving the rectangle scrolls a background.
    const double tw = cairo_image_surface_get_width(s), th = cairo_image_surface_get_height(s);
    const platform::Rect uv = raw.uvRect;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_matrix_t m;
    cairo_matrix_init(&m, uv.width * tw / w, 0, 0, uv.height * th / h, uv.x * tw, (1 - uv.y - uv.height) * th);
    if (uv.width != 0 && uv.height != 0) {
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(p);
    cairo_restore(cr);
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
    cairo_save(cr);
    if (axisAligned(cr)) {
        // Unrotated: snap to device pixels so glyphs stay as sharp as they were rasterised.
        double x = 0, y = 0;
        cairo_user_to_device(cr, &x, &y);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, img.surface, std::round(x + img.offsetX), std::round(y + img.offsetY));
    } else {
        cairo_scale(cr, 1 / r.scale, 1 / r.scale);
        cairo_set_source_surface(cr, img.surface, img.offsetX, img.offsetY);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    }
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// Walks one sorting canvas's tree in sibling order, masks clipping and group alphas multiplying.
void drawTree(Frame& f, const CanvasSpace& space, const GameObject& go, const Canvas& sorting, double groupAlpha) {
    if (!go.activeInHierarchy()) return;
    if (const Canvas* c = go.GetComponent<Canvas>(); c && c != &sorting && c->enabled() && c->sortingCanvas() != &sorting)
        return;  // a nested canvas that sorts on its own is drawn in its own turn
    for (const auto* g : go.GetComponents<platform::GroupAlpha>()) {
        if (!g->enabled()) continue;
        groupAlpha = g->ignoreParentGroups ? g->alpha : groupAlpha * g->alpha;
    }
    cairo_t* cr = f.cr;
    const RectTransform* rt = go.rectTransform();
    cairo_save(cr);
    if (rt != nullptr && groupAlpha > 0) {
        double w, h;
        for (const auto* graphic : go.GetComponents<platform::Graphic>()) {
            if (!graphic->enabled()) continue;
            const double alpha = std::clamp<double>(graphic->color.a * groupAlpha, 0, 1);
            if (alpha <= 0) continue;
            cairo_save(cr);
            if (enterRect(f, space, *rt, w, h)) {
                ++f.stats.items;
                if (const auto* image = dynamic_cast<const Image*>(graphic)) {
                    drawImage(f, *image, w, h, alpha);
                } else if (const auto* raw = dynamic_cast<const platform::RawImage*>(graphic)) {
                    drawRawImage(f, *raw, w, h, alpha);
                } else if (const auto* rich = dynamic_cast<const platform::RichTextLabel*>(graphic)) {
                    drawText(f, *rich, true, rich->enableWordWrapping, w, h, alpha);
                } else if (const auto* text = dynamic_cast<const platform::Text*>(graphic)) {
                    drawText(f, *text, text->supportRichText, true, w, h, alpha);
                } else {
                    --f.stats.items;  // graphics of other kinds show nothing themselves
                }
            }
            cairo_restore(cr);
        }
        for (const auto* mask : go.GetComponents<platform::RectMask>()) {
            if (!mask->enabled()) continue;
            cairo_save(cr);
            const bool ok = enterRect(f, space, *rt, w, h);
            if (ok) {
                const platform::Rect clip = mask->clipRect();
                const platform::Rect r = rt->rect();
                // clipRect is pivot-relative with y up; the space here starts upper-left, y down.
                cairo_rectangle(cr, clip.x - r.x, r.y + r.height - (clip.y + clip.height), clip.width, clip.height);
                cairo_identity_matrix(cr);
            }
            cairo_restore(cr);  // the path survives restore; the clip is set in the outer state
            if (ok) cairo_clip(cr);
            else {
                cairo_new_path(cr);
                cairo_rectangle(cr, 0, 0, 0, 0);
                cairo_clip(cr);
            }
        }
    }
    if (groupAlpha > 0) {
        const platform::Transform& t = go.transform();
        for (int i = 0; i < t.childCount(); ++i) drawTree(f, space, *t.GetChild(i)->gameObject(), sorting, groupAlpha);
    }
    cairo_restore(cr);
}

void collect(const GameObject& go, std::vector<const Canvas*>& canvases, std::vector<const platform::SpriteRenderer*>& sprites) {
    if (!go.activeInHierarchy()) return;
    for (const auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (const auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && canvas->sortingCanvas() == canvas)
            canvases.push_back(canvas);
        else if (const auto* sr = dynamic_cast<const platform::SpriteRenderer*>(c.get()); sr && sr->sprite)
            sprites.push_back(sr);
    }
    const platform::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) collect(*t.GetChild(i)->gameObject(), canvases, sprites);
}

void drawSprites(Frame& f, const platform::Camera& camera, std::vector<const platform::SpriteRenderer*> sprites) {
    cairo_t* cr = f.cr;
    const platform::Rect px = camera.pixelRect();
    cairo_save(cr);
    cairo_rectangle(cr, px.x, f.height - px.y - px.height, px.width, px.height);
    cairo_clip(cr);
    const Color& bg = camera.backgroundColor;
    cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
    cairo_paint(cr);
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
        const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
        cairo_matrix_t m;
        cairo_matrix_init(&m, (ur.x - ul.x) / sw, (ur.y - ul.y) / sw, (ll.x - ul.x) / sh, (ll.y - ul.y) / sh, ul.x, ul.y);
        if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12) continue;
        cairo_save(cr);
        cairo_transform(cr, &m);
        if (sr->flipX) {
            cairo_translate(cr, sw, 0);
            cairo_scale(cr, -1, 1);
        }
        if (sr->flipY) {
            cairo_translate(cr, 0, sh);
            cairo_scale(cr, 1, -1);
        }
        ++f.stats.items;
        blit(cr, s, 0, 0, sw, sh, 0, 0, sw, sh, std::clamp<double>(sr->color.a, 0, 1));
        cairo_restore(cr);
    }
    cairo_restore(cr);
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
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    std::vector<const Canvas*> canvases;
    std::vector<const platform::SpriteRenderer*> sprites;
    if (platform::World* world = platform::World::Current())
        for (const auto& root : world->roots()) collect(*root, canvases, sprites);

    if (const platform::Camera* main = platform::Camera::main()) drawSprites(f, *main, std::move(sprites));

    // Lowest first: a canvas is drawn before every canvas that draws above it.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return Canvas::DrawsAbove(*b, *a); });
    for (const Canvas* canvas : canvases) drawTree(f, spaceOf(*canvas), *canvas->gameObject(), *canvas, 1);
    text_.Sweep();
    cairo_restore(cr);
}

cairo_surface_t* FrameRenderer::DrawToSurface(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    cairo_t* cr = cairo_create(surface);
    Draw(cr, width, height);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

bool FrameRenderer::WritePng(const std::filesystem::path& file, int width, int height) {
    cairo_surface_t* surface = DrawToSurface(width, height);
    // Written beside the target and renamed, so a reader never sees half a picture.
    const std::filesystem::path part = file.string() + ".part";
    const cairo_status_t status = cairo_surface_write_to_png(surface, part.c_str());
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (status == CAIRO_STATUS_SUCCESS) std::filesystem::rename(part, file, ec);
    if (status != CAIRO_STATUS_SUCCESS || ec) {
        std::filesystem::remove(part, ec);
        platform::Log::Error("screenshot " + file.string() + ": " +
                             (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : ec.message()));
        return false;
    }
    return true;
}

}  // namespace render
