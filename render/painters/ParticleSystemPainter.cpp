// Particle emitters: each live particle, oldest first, at its place (moved with the emitter in
// local space, where it was emitted in world space), its size and colour those of its age. A
// particle with a sprite is the sprite round its pivot, its longer side the particle's size and
// its pixels multiplied by the colour; one without is a disc of the colour, the size across.
#include <algorithm>
#include <cmath>

#include "platform/scene/ParticleSystem.h"
#include "platform/world/GameObject.h"
#include "render/DrawingLibrary.h"
#include "render/PainterTable.h"
#include "render/painters/blit.h"

namespace render {

namespace {

using platform::Color;
using platform::ParticleSystem;
using platform::Vector3;

// Tints in sixteenths: a colour that changes over a lifetime makes a few tinted copies of the
// sprite, not one for every particle of every frame.
Color quantised(const Color& c) {
    auto q = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 15) / 15; };
    return {q(c.r), q(c.g), q(c.b), 1};
}

class ParticleSystemPainter final : public RendererPainterFor<ParticleSystem> {
public:
    void Paint(Frame& f, const CanvasSpace& camera, const ParticleSystem& ps) const override;
};

void ParticleSystemPainter::Paint(Frame& f, const CanvasSpace& camera, const ParticleSystem& ps) const {
    if (ps.particles().empty()) return;
    cairo_t* cr = f.cr;
    const platform::Transform& t = ps.gameObject()->transform();
    const bool local = ps.simulationSpace == platform::ParticleSpace::Local;
    const platform::Sprite* sprite = ps.sprite.get();
    const double longer = sprite ? std::max(sprite->width(), sprite->height()) : 0;
    const platform::Vector2 pivot = sprite ? sprite->pivot() : platform::Vector2{0.5f, 0.5f};
    for (const platform::Particle& p : ps.particles()) {
        const Vector3 at = local ? t.TransformPoint(p.position) : p.position;
        const float size = ps.SizeAt(p.age);
        const Color color = ps.ColorAt(p.age);
        const double alpha = std::clamp<double>(color.a, 0, 1);
        if (!(size > 0) || !(alpha > 0)) continue;
        if (sprite == nullptr || !(longer > 0)) {
            const Point c = f.device(camera.toScreen(at));
            const Point edge = f.device(camera.toScreen(at + Vector3{size / 2, 0, 0}));
            const double radius = std::hypot(edge.x - c.x, edge.y - c.y);
            if (!std::isfinite(radius) || radius <= 0) continue;
            drawing().cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
            drawing().cairo_arc(cr, c.x, c.y, radius, 0, 2 * M_PI);
            drawing().cairo_fill(cr);
            continue;
        }
        cairo_surface_t* s = f.textures.SpriteSurface(*sprite, quantised(color));
        if (s == nullptr) return;
        const float w = static_cast<float>(size * sprite->width() / longer), h = static_cast<float>(size * sprite->height() / longer);
        const float x0 = -pivot.x * w, y0 = -pivot.y * h;
        const Point ul = f.device(camera.toScreen(at + Vector3{x0, y0 + h, 0}));
        const Point ur = f.device(camera.toScreen(at + Vector3{x0 + w, y0 + h, 0}));
        const Point ll = f.device(camera.toScreen(at + Vector3{x0, y0, 0}));
        blitQuad(cr, s, ul, ur, ll, alpha);
    }
}

}  // namespace

void AddParticleSystemPainter(PainterTable& table) {
    static const ParticleSystemPainter painter{};
    table.Add(painter);
}

}  // namespace render
