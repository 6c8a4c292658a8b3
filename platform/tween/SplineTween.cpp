/*
 * Init checks the spline, the transform and the orientation before it stores them, Begin fixes the
 * offset for the run, and Apply turns each fraction into a position and, if asked, a rotation. The
 * raw pointer is dereferenced only after the life token has reported the transform alive, so Begin
 * and Apply test that first and answer false otherwise.
 */
#include "platform/tween/SplineTween.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/tween/TweenMath.h"

namespace platform::tween {

SplineTween& SplineTween::Init(Transform& transform, std::shared_ptr<Spline> spline, float duration, bool isLocal,
                               SplineOrientation orientation) {
    if (!spline) throw std::invalid_argument("spline tween without a spline");
    if (transform.destroyed()) throw std::invalid_argument("tween target \"" + transform.name() + "\" is destroyed");
    if (orientation != SplineOrientation::None && orientation != SplineOrientation::TwoDimensional &&
        orientation != SplineOrientation::ThreeDimensional)
        throw std::invalid_argument("no spline orientation " + std::to_string(static_cast<int32_t>(orientation)));
    life_ = detail::Life(SharedOf(transform));
    raw_ = &transform;
    spline_ = std::move(spline);
    local_ = isLocal;
    orientation_ = orientation;
    SetDuration(duration);
    return *this;
}

void SplineTween::Reset() {
    Tween::Reset();
    life_ = detail::Life();
    raw_ = nullptr;
    spline_.reset();
    local_ = false;
    orientation_ = SplineOrientation::None;
    offset_ = {};
}

bool SplineTween::Begin() {
    if (raw_ == nullptr || !spline_ || !life_.alive()) return false;
    offset_ = {};
    // With the transform at (5, 0, 0) and the first node at (2, 0, 0) the offset is (3, 0, 0),
    // which Apply adds to each point; an absolute tween keeps zero.
    if (relative()) offset_ = (local_ ? raw_->localPosition : raw_->position()) - spline_->nodes().front();
    return true;
}

bool SplineTween::Apply(float fraction) {
    if (!life_.alive()) return false;
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    const Vector3 p = spline_->GetPoint(t) + offset_;
    if (local_) raw_->localPosition = p;
    else raw_->SetPosition(p);
    if (orientation_ == SplineOrientation::None) return true;
    // The path's own direction at this point (from its first node to its last), also while a
    // ping-pong pass or a reversed tween runs back along it: the object does not turn round.
    const Vector3 d = spline_->GetDirection(t);
    // A path of no length has no direction; the position is already written and the rotation
    // stays.
    if (Length(d) <= 0) return true;
    Quaternion q;
    if (orientation_ == SplineOrientation::TwoDimensional) {
        // Travel straight along z has no angle in the x-y plane, so the last rotation is kept.
        if (d.x == 0 && d.y == 0) return true;
        constexpr float kRadToDeg = 57.29577951308232f;
        // A direction of (0, 1, 0) gives 90 degrees.
        q = Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * kRadToDeg);
    } else {
        q = LookRotation(d);
    }
    if (local_) raw_->localRotation = q;
    else raw_->SetRotation(q);
    return true;
}

}  // namespace platform::tween
