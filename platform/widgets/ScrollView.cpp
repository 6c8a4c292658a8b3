/*
 * Moves a content rectangle by rewriting its anchored position, from drags, wheel notches,
 * normalized setters and a per-frame step. bounds measures content and view in the view's space,
 * and offsetFor turns that into the correction that brings the content back over the view.
 * OnBeginDrag has to succeed before OnDrag does anything, because it records the start that drag
 * positions are computed from. LateUpdate springs or coasts while no drag runs, measures the
 * velocity during one, reports a changed position and switches itself off at rest; Wake switches
 * it on again.
 */
#include "platform/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/widgets/Camera.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/RectUtility.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Time.h"

namespace platform {

namespace {

float& at(Vector2& v, int a) { return a == 0 ? v.x : v.y; }
float at(const Vector2& v, int a) { return a == 0 ? v.x : v.y; }

// How far the content goes when pulled `over` past its bound in a view `view` long: less and less
// the further it is pulled, never more than the view's length.
float rubber(float over, float view) {
    if (view <= 0) return 0;
    // A pull of 100 in a view of 200 gives 200 * (1 - 1 / 1.275), about 43. copysign keeps the
    // direction of the pull.
    return std::copysign(view * (1 - 1 / (1 + std::fabs(over) * 0.55f / view)), over);
}

// A critically damped spring towards target, taking about smoothTime seconds.
float springTo(float current, float target, float& speed, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for positive x, so a long frame cannot make
    // the spring blow up.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when out has passed the target from either side. The speed is cleared too, or the next
    // step would carry the content beyond the target.
    if ((target - current > 0) == (out > target)) {  // no overshoot
        out = target;
        speed = 0;
    }
    return out;
}

}  // namespace

std::shared_ptr<Component> ScrollView::Clone() const {
    auto s = std::make_shared<ScrollView>(*this);
    // The copy also took over a running drag and coast. A clone made in mid-drag would otherwise
    // wait for an OnEndDrag meant for the original.
    s->dragging_ = false;
    s->velocity_ = {};
    return s;
}

void ScrollView::RemapReferences(const CloneMap& map) {
    // The copied references still name the original's rectangles until the map translates them.
    content = detail::RefOf(map(content.get()));
    viewport = detail::RefOf(map(viewport.get()));
}

RectTransform* ScrollView::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject() != nullptr ? gameObject()->rectTransform() : nullptr;
}

// Returns false, leaving b untouched, when content or view is missing. The content's box is taken
// from its world corners, so its scale and rotation relative to the view are included.
bool ScrollView::bounds(Bounds& b) const {
    const RectTransform* c = content.get();
    const RectTransform* v = view();
    if (c == nullptr || v == nullptr) return false;
    const Rect vr = v->rect();
    b.viewMin = {vr.x, vr.y};
    b.viewMax = {vr.x + vr.width, vr.y + vr.height};
    const float inf = std::numeric_limits<float>::infinity();
    b.contentMin = {inf, inf};
    b.contentMax = {-inf, -inf};
    for (const Vector3& w : c->GetWorldCorners()) {
        const Vector3 p = v->InverseTransformPoint(w);
        b.contentMin = {std::min(b.contentMin.x, p.x), std::min(b.contentMin.y, p.y)};
        b.contentMax = {std::max(b.contentMax.x, p.x), std::max(b.contentMax.y, p.y)};
    }
    // Content smaller than the view is treated as view-sized, grown around its pivot.
    const Vector2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a) {
        // With a view 300 high, content 200 high and pivot y = 1, the excess of 100 all goes below
        // the content, which therefore rests at the top.
        const float excess = (at(b.viewMax, a) - at(b.viewMin, a)) - (at(b.contentMax, a) - at(b.contentMin, a));
        if (excess > 0) {
            at(b.contentMin, a) -= excess * at(pivot, a);
            at(b.contentMax, a) += excess * (1 - at(pivot, a));
        }
    }
    return true;
}

// The correction to add after moving the content by delta so that no gap shows; zero on a disabled
// axis or when Unrestricted.
Vector2 ScrollView::offsetFor(const Bounds& b, Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const bool enabled[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!enabled[a]) continue;
        const float min = at(b.contentMin, a) + at(delta, a);
        const float max = at(b.contentMax, a) + at(delta, a);
        // View from 0, content from -20, delta 50: the edge would land at 30, so the offset is
        // -30. bounds made the content at least view-sized, so only one edge can leave a gap.
        if (min > at(b.viewMin, a) + 0.001f) at(offset, a) = at(b.viewMin, a) - min;
        else if (max < at(b.viewMax, a) - 0.001f) at(offset, a) = at(b.viewMax, a) - max;
    }
    return offset;
}

void ScrollView::setContentPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (c == nullptr) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    // An unchanged position must not wake a view that is at rest.
    if (p == now) return;
    c->SetAnchoredPosition(p);
    Wake();
}

void ScrollView::Wake() {
    if (!destroyed()) SetWantsLateUpdate(true);
}

void ScrollView::SetVelocity(Vector2 v) {
    velocity_ = v;
    Wake();
}

void ScrollView::StopMovement() { velocity_ = {}; }

Vector2 ScrollView::normalizedPosition() const {
    Bounds b;
    if (!bounds(b)) return {};
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        const float contentSize = at(b.contentMax, a) - at(b.contentMin, a);
        const float viewSize = at(b.viewMax, a) - at(b.viewMin, a);
        const float room = contentSize - viewSize;
        // View 0 to 100 and content -50 to 250 leave room 200, giving 50 / 200 = 0.25. Content
        // pulled past its bounds gives values outside 0 to 1. Without room the answer is just 0 or
        // 1.
        at(out, a) = room > 0.001f ? (at(b.viewMin, a) - at(b.contentMin, a)) / room
                                   : (at(b.viewMin, a) > at(b.contentMin, a) ? 1.0f : 0.0f);
    }
    return out;
}

void ScrollView::setNormalized(int axis, float value) {
    Bounds b;
    RectTransform* c = content.get();
    if (c == nullptr || !bounds(b)) return;
    const float room = (at(b.contentMax, axis) - at(b.contentMin, axis)) - (at(b.viewMax, axis) - at(b.viewMin, axis));
    // The inverse of normalizedPosition: value 0.25 with room 200 puts the content's lower edge 50
    // before the view's. The value is not clamped.
    const float wantedMin = at(b.viewMin, axis) - value * room;
    Vector2 p = c->anchoredPosition();
    at(p, axis) += wantedMin - at(b.contentMin, axis);
    // Written directly and not through setContentPosition, so code can also position an axis that
    // is closed to dragging.
    if (!(p == c->anchoredPosition())) {
        c->SetAnchoredPosition(p);
        Wake();
    }
}

void ScrollView::SetNormalizedPosition(Vector2 p) {
    setNormalized(0, p.x);
    setNormalized(1, p.y);
}
void ScrollView::SetHorizontalNormalizedPosition(float v) { setNormalized(0, v); }
void ScrollView::SetVerticalNormalizedPosition(float v) { setNormalized(1, v); }

// A press stops a coasting content at once, even if no drag follows.
void ScrollView::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollView::OnBeginDrag(PointerEventData& data) {
    RectTransform* v = view();
    if (!isActiveAndEnabled() || v == nullptr || !content) return;
    // If the ray misses the plane, dragging_ stays false and the following OnDrag calls are
    // ignored.
    if (!RectUtility::ScreenPointToLocalPointInRectangle(*v, data.position, data.pressEventCamera.get(), pointerStart_)) return;
    contentStart_ = content->anchoredPosition();
    previousPosition_ = contentStart_;
    dragging_ = true;
    Wake();
}

void ScrollView::OnDrag(PointerEventData& data) {
    RectTransform* v = view();
    if (!dragging_ || !isActiveAndEnabled() || v == nullptr || !content) return;
    Vector2 local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(*v, data.position, data.pressEventCamera.get(), local)) return;
    // Computed from the drag's start, not from the last position, so rubber or clamped movement
    // does not add up and pulling back retraces the same path.
    Vector2 position = contentStart_ + (local - pointerStart_);
    Bounds b;
    if (bounds(b)) {
        const Vector2 offset = offsetFor(b, position - content->anchoredPosition());
        // This puts the content exactly at its bound; Elastic then lets part of the pull back in.
        // Pulled 100 too far in a view of 200, it ends about 43 past the bound.
        position = position + offset;
        if (movementType == MovementType::Elastic) {
            for (int a = 0; a < 2; ++a)
                if (at(offset, a) != 0) at(position, a) -= rubber(at(offset, a), at(b.viewMax, a) - at(b.viewMin, a));
        }
    }
    setContentPosition(position);
}

// velocity_ is kept: the next LateUpdate coasts on with it or springs back.
void ScrollView::OnEndDrag(PointerEventData&) {
    dragging_ = false;
    Wake();
}

void ScrollView::OnScroll(PointerEventData& data) {
    if (!isActiveAndEnabled() || !content) return;
    Vector2 delta = data.scrollDelta;
    delta.y = -delta.y;  // the wheel turned up shows what lies above
    // With one axis enabled, the larger of the two wheel movements drives it, so a sideways wheel
    // also scrolls a vertical list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    const Vector2 step = scrollSensitivity != 0 ? Vector2{scrollSensitivity, scrollSensitivity} : lineStep();
    Vector2 position = content->anchoredPosition() + Vector2{delta.x * step.x, delta.y * step.y};
    Bounds b;
    // Elastic content may be scrolled past its bound here; LateUpdate then springs it back.
    if (movementType == MovementType::Clamped && bounds(b)) position = position + offsetFor(b, position - content->anchoredPosition());
    setContentPosition(position);
}

Vector2 ScrollView::lineStep() const {
    RectTransform* c = content.get();
    RectTransform* v = view();
    // A view 300 high gives 30; the cap below multiplies by ten to get the 300 back.
    const Vector2 fallback = v != nullptr ? v->size() * 0.1f : Vector2{};
    if (c == nullptr) return fallback;
    const GameObject* go = c->gameObject();
    if (const auto* grid = go->GetComponent<GridLayoutGroup>(); grid != nullptr && grid->enabled())
        return grid->cellSize() + grid->spacing();
    const Transform& t = *c;
    for (int i = 0; i < t.childCount(); ++i) {
        const GameObject* child = t.GetChild(i)->gameObject();
        const RectTransform* r = child->activeSelf() ? child->rectTransform() : nullptr;
        if (r == nullptr) continue;
        float spacing = 0;
        if (const auto* row = go->GetComponent<HorizontalOrVerticalLayoutGroup>(); row != nullptr && row->enabled())
            spacing = row->spacing();
        const Vector2 size = r->size();
        // At most the view: a notch never moves past all it showed.
        return {std::min(size.x + spacing, fallback.x * 10), std::min(size.y + spacing, fallback.y * 10)};
    }
    return fallback;
}

void ScrollView::OnEnable() { Wake(); }

void ScrollView::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollView::LateUpdate() {
    RectTransform* c = content.get();
    Bounds b;
    if (c == nullptr || !bounds(b)) {
        // Setting content later is a plain field write, so it needs a Wake() to start the view
        // again.
        SetWantsLateUpdate(false);
        return;
    }
    const float dt = Time::unscaledDeltaTime();
    Vector2 offset = offsetFor(b, {});
    if (!dragging_ && dt > 0 && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
        Vector2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // Coast and spring share this speed, so content flung past its end carries its
            // momentum into the spring.
            float& speed = at(velocity_, a);
            if (movementType == MovementType::Elastic && at(offset, a) != 0) {
                const float target = at(position, a) + at(offset, a);
                at(position, a) = springTo(at(position, a), target, speed, elasticity, dt);
                // The spring only approaches its target: the last tenth of a pixel is snapped.
                if (std::fabs(target - at(position, a)) < 0.1f) {
                    at(position, a) = target;
                    speed = 0;
                }
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of the frame rate: at 0.135,
                // a speed of 1000 is about 367 after half a second and 135 after one.
                speed *= std::pow(decelerationRate, dt);
                // The decay alone never reaches zero, which would keep the view awake.
                if (std::fabs(speed) < 1) speed = 0;
                at(position, a) += speed * dt;
            } else {
                speed = 0;
            }
        }
        if (movementType == MovementType::Clamped) position = position + offsetFor(b, position - c->anchoredPosition());
        setContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        const Vector2 moved = (c->anchoredPosition() - previousPosition_) * (1 / dt);
        // Smooths the drag's velocity: a 0.02 s frame moves it a fifth of the way to the newest
        // value, and frames of 0.1 s or more take that value whole. A pointer held still thus lets
        // it fade before the release.
        const float k = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (moved - velocity_) * k;
    }
    previousPosition_ = c->anchoredPosition();
    const Vector2 normalized = normalizedPosition();
    if (!(normalized == lastNormalized_)) {
        const bool first = lastNormalized_.x < -0.5f;
        lastNormalized_ = normalized;
        if (!first) onValueChanged.Invoke(normalized);
    }
    // The bounds are measured again because b dates from before this frame's movement.
    if (!dragging_ && velocity_ == Vector2{} && bounds(b) && offsetFor(b, {}) == Vector2{}) SetWantsLateUpdate(false);
}

}  // namespace platform
