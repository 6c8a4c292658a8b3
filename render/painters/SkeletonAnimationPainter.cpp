// Skeletons, in the scene and in the UI: the slots in draw order, each slot's region attachment on its posed
// bone (the bone's world transform is in the object's space), the attachment's image stretched
// over its rectangle and multiplied by the slot's colour times the attachment's, faded by their
// alphas. The UI kind, SkeletonGraphic, is painted in its canvas's pass (FrameRenderer), where
// world units are the canvas's: pixels of an overlay canvas.
#include <algorithm>
#include <cmath>

#include "platform/scene/SkeletonAnimation.h"
#include "platform/world/GameObject.h"
#include "render/PainterTable.h"
#include "render/painters/blit.h"

namespace render {

namespace {

using platform::SkeletonAnimation;
using platform::Vector2;

class SkeletonAnimationPainter final : public RendererPainterFor<SkeletonAnimation> {
public:
    void Paint(Frame& f, const CanvasSpace& camera, const SkeletonAnimation& sa) const override;
};

void SkeletonAnimationPainter::Paint(Frame& f, const CanvasSpace& camera, const SkeletonAnimation& sa) const {
    const auto skeleton = sa.sharedSkeleton();
    if (!skeleton) return;
    const platform::Transform& t = sa.gameObject()->transform();
    for (const platform::Slot& slot : skeleton->slots()) {
        const platform::RegionAttachmentData* a = slot.attachment;
        if (a == nullptr) continue;
        const platform::Color c{slot.color.r * a->color.r, slot.color.g * a->color.g, slot.color.b * a->color.b,
                                slot.color.a * a->color.a};
        const double alpha = std::clamp<double>(c.a, 0, 1);
        if (!(alpha > 0)) continue;
        cairo_surface_t* s = f.textures.Tinted(a->image, {c.r, c.g, c.b, 1});
        if (s == nullptr) continue;
        const platform::Bone& bone = skeleton->bones()[static_cast<size_t>(slot.data->bone)];
        // The rectangle's corners in the bone's space: centred at (x, y), scaled, then rotated.
        const double r = a->rotation * platform::kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
        const float hw = a->width * a->scaleX / 2, hh = a->height * a->scaleY / 2;
        auto corner = [&](float u, float v) {
            const Vector2 inBone{static_cast<float>(a->x + u * cs - v * sn), static_cast<float>(a->y + u * sn + v * cs)};
            const Vector2 inSkeleton = bone.LocalToWorld(inBone);
            return f.device(camera.toScreen(t.TransformPoint({inSkeleton.x, inSkeleton.y, 0})));
        };
        blitQuad(f.cr, s, corner(-hw, hh), corner(hw, hh), corner(-hw, -hh), alpha);
    }
}

}  // namespace

void AddSkeletonAnimationPainter(PainterTable& table) {
    static const SkeletonAnimationPainter painter{};
    table.Add(painter);
}

}  // namespace render
