/*
 * Works out what a graphic shows and whether a screen point hits it, on demand and without any
 * per-frame update. Raycast combines the graphic's own rectangle with the groups and masks found
 * by walking up the parents; visibleAlpha uses the same group walk, so drawing and hits follow the
 * same groups. The tint is computed from unscaled time whenever it is asked for.
 */
#include "platform/widgets/Graphic.h"

#include <cmath>

#include "platform/widgets/Canvas.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RectUtility.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Time.h"

namespace platform {

RectTransform* Graphic::rectTransform() const { return gameObject() != nullptr ? gameObject()->rectTransform() : nullptr; }

void Graphic::CrossFadeColor(Color target, float duration) {
    // Asking again for the same target must not restart the fade, or a call every frame would hold
    // it at its start. A zero duration still gets through in mid-fade and jumps to the target.
    if (target == tintTo_ && (duration > 0 || tint() == target)) return;  // on its way there already
    // tint() reads the old fade, so it has to run before the fields below are overwritten; a fade
    // interrupted halfway goes on from the colour shown.
    tintFrom_ = duration > 0 ? tint() : target;
    tintTo_ = target;
    tintStart_ = Time::unscaledTime();
    tintDuration_ = duration > 0 ? duration : 0;
}

Color Graphic::tint() const {
    if (tintDuration_ <= 0) return tintTo_;
    // In sixteen steps: a renderer keeps a tinted copy of a texture for every tint it was drawn
    // with, so a fade shows a bounded set of tints however its frames fall.
    const double k = std::floor((Time::unscaledTime() - tintStart_) / tintDuration_ * 16) / 16;
    // For example, 0.2 s into a 0.5 s fade is 6.4 sixteenths, floored to 6, so k is 0.375 and a
    // red going from 1 to 0 shows 0.625. The ends return the stored colours exactly.
    if (k >= 1) return tintTo_;
    if (k <= 0) return tintFrom_;
    const auto mix = [k](float a, float b) { return static_cast<float>(a + (b - a) * k); };
    return {mix(tintFrom_.r, tintTo_.r), mix(tintFrom_.g, tintTo_.g), mix(tintFrom_.b, tintTo_.b), mix(tintFrom_.a, tintTo_.a)};
}

Canvas* Graphic::canvas() const { return gameObject() != nullptr ? Canvas::Of(*gameObject()) : nullptr; }

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    const RectTransform* r = rectTransform();
    // A rectangle implies a game object, which the group lookup below dereferences.
    if (r == nullptr || !isActiveAndEnabled() || !raycastTarget) return false;
    if (!RectUtility::RectangleContainsScreenPoint(*r, screenPoint, eventCamera)) return false;
    if (!GroupAlpha::Resolve(*gameObject()).blocksRaycasts) return false;
    if (!maskable) return true;
    // Starts at the graphic's own object, so a mask there clips it as well.
    for (const Transform* t = r; t != nullptr; t = t->parent()) {
        const GameObject* g = t->gameObject();
        if (g == nullptr) break;
        for (const RectMask* m : g->GetComponents<RectMask>())
            if (m->isActiveAndEnabled() && !m->ContainsScreenPoint(screenPoint, eventCamera)) return false;
    }
    return true;
}

float Graphic::visibleAlpha() const {
    return gameObject() != nullptr ? color.a * GroupAlpha::Resolve(*gameObject()).alpha : color.a;
}

Vector2 Graphic::preferredSize() const {
    const RectTransform* r = rectTransform();
    return r != nullptr ? r->size() : Vector2{};
}

GroupAlpha::State GroupAlpha::Resolve(const GameObject& go) {
    State s;
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        const GameObject* g = t->gameObject();
        if (g == nullptr) break;
        bool stop = false;
        for (const GroupAlpha* a : g->GetComponents<GroupAlpha>()) {
            if (!a->isActiveAndEnabled()) continue;
            s.alpha *= a->alpha;
            s.interactable = s.interactable && a->interactable;
            s.blocksRaycasts = s.blocksRaycasts && a->blocksRaycasts;
            // Stops the walk only after this object's groups have all counted: two nested groups
            // of alpha 0.5 give 0.25, but 0.5 if the inner one ignores its parents. A disabled
            // group neither counts nor stops.
            stop = stop || a->ignoreParentGroups;
        }
        if (stop) break;
    }
    return s;
}

Rect RectMask::clipRect() const {
    const RectTransform* r = gameObject() != nullptr ? gameObject()->rectTransform() : nullptr;
    if (r == nullptr) return {};
    const Rect full = r->rect();
    // Padding x and y move the origin, z and w come off the far sides: width 100 with x 10 and z
    // 20 leaves 70. Padding wider than the rectangle gives a negative size, which contains no
    // point.
    return {full.x + padding.x, full.y + padding.y, full.width - padding.x - padding.z, full.height - padding.y - padding.w};
}

bool RectMask::ContainsScreenPoint(Vector2 screenPoint, const Camera* eventCamera) const {
    const RectTransform* r = gameObject() != nullptr ? gameObject()->rectTransform() : nullptr;
    // Without a rectangle the mask clips nothing, whereas a point that cannot be mapped into the
    // rectangle counts as outside.
    if (r == nullptr) return true;
    Vector2 local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(*r, screenPoint, eventCamera, local)) return false;
    const Rect c = clipRect();
    return local.x >= c.x && local.x <= c.x + c.width && local.y >= c.y && local.y <= c.y + c.height;
}

}  // namespace platform
