#include "render/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Graphic.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/RectMask.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "render/ClassCache.h"
#include "render/DrawingLibrary.h"
#include "render/ScreenshotWriter.h"
#include "render/painters/BuiltInPainters.h"

namespace render {

namespace {

using platform::Canvas;
using platform::CanvasRenderMode;
using platform::Color;
using platform::GameObject;
using platform::RectTransform;
using platform::Vector3;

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

CanvasSpace spaceOf(const Canvas& canvas) {
    const Canvas* root = canvas.rootCanvas();
    if (root == nullptr || root->renderMode == CanvasRenderMode::ScreenSpaceOverlay) return {};
    const platform::Camera* camera = root->worldCamera.get();
    if (camera == nullptr && root->renderMode == CanvasRenderMode::WorldSpace) camera = platform::Camera::main();
    return {camera};
}

// Sets cr's matrix to the rectangle r's own space with y down: (0, 0) its upper-left corner,
// (width, height) its lower-right. False when the rectangle is empty or degenerate on the screen.
bool enterRect(const Frame& f, const CanvasSpace& space, const platform::Rect& r, const Affine& world) {
    const double w = r.width, h = r.height;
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

// What a component does to the walk itself, apart from being painted.
// A UI renderer is a renderer that belongs to the user interface (the UI skeleton): it is painted
// by its renderer painter in the canvases' pass, through its canvas's space, in sibling order.
enum class Role : uint8_t { None, GroupAlpha, Canvas, Mask, Light, UiRenderer };

Role roleOf(const platform::Component& c) {
    // Classes are code, the same for every run: one cache for every renderer.
    static ClassCache<Role> roles;
    return roles.Get(typeid(c), [&] {
        if (dynamic_cast<const platform::GroupAlpha*>(&c)) return Role::GroupAlpha;
        if (dynamic_cast<const Canvas*>(&c)) return Role::Canvas;
        if (dynamic_cast<const platform::RectMask*>(&c)) return Role::Mask;
        if (dynamic_cast<const platform::Light2D*>(&c)) return Role::Light;
        if (dynamic_cast<const platform::SkeletonGraphic*>(&c)) return Role::UiRenderer;
        return Role::None;
    });
}

void drawGraphic(Frame& f, const CanvasSpace& space, const platform::Rect& r, const Affine& world,
                 const platform::Graphic& graphic, const GraphicPainter& painter, double groupAlpha) {
    const double alpha = std::clamp<double>(graphic.color.a * groupAlpha, 0, 1);
    if (alpha <= 0) return;
    cairo_t* cr = f.cr;
    cairo_matrix_t outer;
    drawing().cairo_get_matrix(cr, &outer);
    if (enterRect(f, space, r, world)) {
        ++f.stats.items;
        painter.PaintGraphic(f, graphic, Area{r, alpha});
    }
    drawing().cairo_set_matrix(cr, &outer);
}

// Clips what follows (the object's children) to the mask's rectangle.
void clipToMask(Frame& f, const CanvasSpace& space, const platform::Rect& r, const Affine& world, const platform::RectMask& mask) {
    cairo_t* cr = f.cr;
    cairo_matrix_t outer;
    drawing().cairo_get_matrix(cr, &outer);
    if (enterRect(f, space, r, world)) {
        const platform::Rect clip = mask.clipRect();
        // clipRect is pivot-relative with y up; the space here starts upper-left, y down.
        drawing().cairo_rectangle(cr, clip.x - r.x, r.y + r.height - (clip.y + clip.height), clip.width, clip.height);
    } else {
        drawing().cairo_rectangle(cr, 0, 0, 0, 0);  // an empty mask hides everything below it
    }
    drawing().cairo_set_matrix(cr, &outer);
    drawing().cairo_clip(cr);
}

// Walks one sorting canvas's tree in sibling order, masks clipping and group alphas multiplying.
void drawTree(Frame& f, PainterTable& painters, const CanvasSpace& space, const GameObject& go, const Canvas& sorting,
              const Affine& parent, double groupAlpha) {
    if (!go.activeSelf()) return;
    const auto& components = go.components();
    // Group alphas first: they fade the object's own graphics too.
    bool hasMask = false, hasUiRenderer = false;
    for (const auto& c : components) {
        const Role role = roleOf(*c);
        if (role == Role::GroupAlpha) {
            const auto& g = static_cast<const platform::GroupAlpha&>(*c);
            if (g.enabled()) groupAlpha = g.ignoreParentGroups ? g.alpha : groupAlpha * g.alpha;
        } else if (role == Role::Canvas) {
            const auto& canvas = static_cast<const Canvas&>(*c);
            if (&canvas != &sorting && canvas.enabled() && canvas.sortingCanvas() != &sorting)
                return;  // a nested canvas that sorts on its own is drawn in its own turn
        } else if (role == Role::Mask) {
            hasMask = true;
        } else if (role == Role::UiRenderer) {
            hasUiRenderer = true;
        }
    }
    if (groupAlpha <= 0) return;
    cairo_t* cr = f.cr;
    const RectTransform* rt = go.rectTransform();
    const Affine world = parent * Affine::Of(go.transform());
    bool clipped = false;
    if (hasUiRenderer) {
        // Renderer painters draw in device pixels.
        cairo_matrix_t outer;
        drawing().cairo_get_matrix(cr, &outer);
        drawing().cairo_identity_matrix(cr);
        for (const auto& c : components) {
            if (roleOf(*c) != Role::UiRenderer || !c->isActiveAndEnabled()) continue;
            if (const RendererPainter* painter = painters.For(*c).renderer) {
                ++f.stats.items;
                painter->PaintRenderer(f, space, static_cast<const platform::Renderer&>(*c));
            }
        }
        drawing().cairo_set_matrix(cr, &outer);
    }
    if (rt != nullptr) {
        const platform::Rect r = rt->rect();
        for (const auto& c : components) {
            // Only graphics have graphic painters (PainterTable::Add).
            const GraphicPainter* painter = painters.For(*c).graphic;
            if (painter != nullptr && static_cast<const platform::Graphic&>(*c).enabled())
                drawGraphic(f, space, r, world, static_cast<const platform::Graphic&>(*c), *painter, groupAlpha);
        }
        for (const auto& c : components) {
            if (!hasMask || roleOf(*c) != Role::Mask) continue;
            const auto* mask = static_cast<const platform::RectMask*>(c.get());
            if (!mask->enabled()) continue;
            if (!clipped) drawing().cairo_save(cr);
            clipped = true;
            clipToMask(f, space, r, world, *mask);
        }
    }
    const platform::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
        drawTree(f, painters, space, *t.GetChild(i)->gameObject(), sorting, world, groupAlpha);
    if (clipped) drawing().cairo_restore(cr);
}

// A scene renderer with its painter, for the camera's pass.
struct SceneItem {
    const platform::Renderer* renderer;
    const RendererPainter* painter;
};

// What the frame draws, gathered in one walk of the tree.
struct Gathered {
    std::vector<const Canvas*> canvases;
    std::vector<SceneItem> scene;
    std::vector<const platform::Light2D*> lights;
};

void collect(PainterTable& painters, const GameObject& go, Gathered& out) {
    if (!go.activeInHierarchy()) return;
    auto& [canvases, scene, lights] = out;
    for (const auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        const Role role = roleOf(*c);
        if (role == Role::Canvas) {
            const auto* canvas = static_cast<const Canvas*>(c.get());
            if (canvas->sortingCanvas() == canvas) canvases.push_back(canvas);
        } else if (role == Role::Light) {
            lights.push_back(static_cast<const platform::Light2D*>(c.get()));
        } else if (role == Role::UiRenderer) {
            continue;  // drawn with its canvas
        } else if (const RendererPainter* painter = painters.For(*c).renderer) {
            // Only renderers have renderer painters (PainterTable::Add).
            scene.push_back({static_cast<const platform::Renderer*>(c.get()), painter});
        }
    }
    const platform::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) collect(painters, *t.GetChild(i)->gameObject(), out);
}

// The 2D lights of the scene, over the camera's view once its renderers are drawn: the view is
// multiplied by the light that reaches each pixel, black where none does. Global lights reach
// everywhere; a point light reaches its outer radius, at full strength within its inner radius
// and fading linearly to nothing at the outer one. A light's colour times its intensity is what
// it adds; lights add up, to white at most. A scene without lights is drawn as it is.
void applyLights(Frame& f, const platform::Camera& camera, const std::vector<const platform::Light2D*>& lights) {
    const platform::Rect px = camera.pixelRect();
    const int w = static_cast<int>(std::ceil(px.width)), h = static_cast<int>(std::ceil(px.height));
    if (w <= 0 || h <= 0) return;
    const double left = px.x, top = f.height - px.y - px.height;
    cairo_surface_t* map = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* lc = drawing().cairo_create(map);
    drawing().cairo_set_source_rgba(lc, 0, 0, 0, 1);
    drawing().cairo_paint(lc);
    drawing().cairo_set_operator(lc, CAIRO_OPERATOR_ADD);
    for (const platform::Light2D* light : lights) {
        const float k = light->intensity;
        const double r = light->color.r * k, g = light->color.g * k, b = light->color.b * k;
        if (!(std::isfinite(r) && std::isfinite(g) && std::isfinite(b)) || !(r > 0 || g > 0 || b > 0)) continue;
        const double cr = std::clamp(r, 0.0, 1.0), cg = std::clamp(g, 0.0, 1.0), cb = std::clamp(b, 0.0, 1.0);
        if (light->lightType == platform::Light2DType::Global) {
            drawing().cairo_set_source_rgba(lc, cr, cg, cb, 1);
            drawing().cairo_paint(lc);
            continue;
        }
        if (light->lightType != platform::Light2DType::Point) continue;
        const Vector3 at = light->gameObject()->transform().position();
        const float outer = light->pointLightOuterRadius;
        if (!(outer > 0) || !std::isfinite(outer)) continue;
        const Point c = f.device(camera.WorldToScreenPoint(at));
        const Point edge = f.device(camera.WorldToScreenPoint(at + Vector3{outer, 0, 0}));
        const double radius = std::hypot(edge.x - c.x, edge.y - c.y);
        if (!std::isfinite(radius) || !(radius > 0)) continue;
        const double inner = std::clamp<double>(light->pointLightInnerRadius / outer, 0, 1);
        cairo_pattern_t* p = drawing().cairo_pattern_create_radial(c.x - left, c.y - top, 0, c.x - left, c.y - top, radius);
        drawing().cairo_pattern_add_color_stop_rgba(p, 0, cr, cg, cb, 1);
        drawing().cairo_pattern_add_color_stop_rgba(p, inner, cr, cg, cb, 1);
        drawing().cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
        drawing().cairo_set_source(lc, p);
        drawing().cairo_arc(lc, c.x - left, c.y - top, radius, 0, 2 * M_PI);
        drawing().cairo_fill(lc);
        drawing().cairo_pattern_destroy(p);
    }
    drawing().cairo_destroy(lc);
    cairo_t* cr = f.cr;
    drawing().cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    drawing().cairo_set_source_surface(cr, map, left, top);
    drawing().cairo_paint(cr);
    drawing().cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    drawing().cairo_surface_destroy(map);
}

void drawScene(Frame& f, const platform::Camera& camera, std::vector<SceneItem> scene,
               const std::vector<const platform::Light2D*>& lights) {
    cairo_t* cr = f.cr;
    const platform::Rect px = camera.pixelRect();
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, px.x, f.height - px.y - px.height, px.width, px.height);
    drawing().cairo_clip(cr);
    const Color& bg = camera.backgroundColor;
    drawing().cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
    drawing().cairo_paint(cr);
    // Sorting layers: "Default" first, then by name; within a layer by order; then scene order.
    auto layerKey = [](const SceneItem& item) {
        const platform::Renderer& r = *item.renderer;
        return std::make_tuple(r.sortingLayerName != "Default", r.sortingLayerName, r.sortingOrder);
    };
    std::stable_sort(scene.begin(), scene.end(), [&](const SceneItem& a, const SceneItem& b) { return layerKey(a) < layerKey(b); });
    const CanvasSpace space{&camera};
    for (const SceneItem& item : scene) {
        if ((camera.cullingMask & (1 << (item.renderer->gameObject()->layer & 31))) == 0) continue;
        ++f.stats.items;
        item.painter->PaintRenderer(f, space, *item.renderer);
    }
    if (!lights.empty()) applyLights(f, camera, lights);
    drawing().cairo_restore(cr);
}

}  // namespace

FrameRenderer::FrameRenderer(TextureSource source) : textures_(std::move(source)) { AddBuiltInPainters(painters_); }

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

    Gathered gathered;
    if (platform::World* world = platform::World::Current())
        for (const auto& root : world->roots()) collect(painters_, *root, gathered);
    std::vector<const Canvas*>& canvases = gathered.canvases;

    if (const platform::Camera* main = platform::Camera::main()) drawScene(f, *main, std::move(gathered.scene), gathered.lights);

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
        drawTree(f, painters_, spaceOf(*canvas), *canvas->gameObject(), *canvas, above, 1);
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

FrameRenderer::~FrameRenderer() {
    if (own_ != nullptr) drawing().cairo_surface_destroy(own_);
}

cairo_surface_t* FrameRenderer::DrawToOwnSurface(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (own_ != nullptr && (drawing().cairo_image_surface_get_width(own_) != width || drawing().cairo_image_surface_get_height(own_) != height)) {
        drawing().cairo_surface_destroy(own_);
        own_ = nullptr;
    }
    if (own_ == nullptr) own_ = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = drawing().cairo_create(own_);
    Draw(cr, width, height);
    drawing().cairo_destroy(cr);
    drawing().cairo_surface_flush(own_);
    return own_;
}

bool FrameRenderer::WritePng(const std::filesystem::path& file, int width, int height) {
    const std::string reason = SavePng(DrawToOwnSurface(width, height), file);
    if (!reason.empty()) platform::Log::Error("screenshot " + file.string() + ": " + reason);
    return reason.empty();
}

bool FrameRenderer::WritePngBeneath(const std::filesystem::path& root, const std::string& relative, int width, int height) {
    const std::string reason = SavePngBeneath(DrawToOwnSurface(width, height), root, relative);
    if (!reason.empty()) platform::Log::Error("screenshot " + (root / relative).string() + ": " + reason);
    return reason.empty();
}

}  // namespace render
