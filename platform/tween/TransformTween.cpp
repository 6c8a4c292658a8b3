/*
 * Animates one vector-valued property of a transform, reading its start value and writing each
 * interpolated value straight into it. Begin fixes both ends of the run once; after that Apply
 * only interpolates and writes. Each read or write first checks that the transform is alive, and a
 * false result travels up to the base class, which ends the run without callbacks.
 */
#include "platform/tween/TransformTween.h"

namespace platform::tween {

TransformTween& TransformTween::SetTransform(Transform& transform, TransformProperty property) {
    if (transform.destroyed()) throw std::invalid_argument("tween target \"" + transform.name() + "\" is destroyed");
    // SharedOf runs before any member changes, so when it throws the tween keeps its former target
    // and property.
    life_ = detail::Life(SharedOf(transform));
    raw_ = &transform;
    property_ = property;
    return *this;
}

TransformTween& TransformTween::Init(Transform& transform, TransformProperty property, const Vector3& to,
                                     float duration) {
    SetTransform(transform, property);
    SetTo(to);
    SetDuration(duration);
    return *this;
}

void TransformTween::Reset() {
    ValueTween<Vector3>::Reset();
    life_ = detail::Life();
    raw_ = nullptr;
    property_ = TransformProperty::Position;
}

bool TransformTween::read(Vector3& out) const {
    if (raw_ == nullptr || !life_.alive()) return false;
    switch (property_) {
        case TransformProperty::Position: out = raw_->position(); break;
        case TransformProperty::LocalPosition: out = raw_->localPosition; break;
        case TransformProperty::LocalScale: out = raw_->localScale; break;
        case TransformProperty::Eulers: out = EulerAngles(raw_->rotation()); break;
        case TransformProperty::LocalEulers: out = EulerAngles(raw_->localRotation); break;
    }
    return true;
}

bool TransformTween::write(const Vector3& v) const {
    if (raw_ == nullptr || !life_.alive()) return false;
    switch (property_) {
        case TransformProperty::Position: raw_->SetPosition(v); break;
        case TransformProperty::LocalPosition: raw_->localPosition = v; break;
        case TransformProperty::LocalScale: raw_->localScale = v; break;
        case TransformProperty::Eulers: raw_->SetRotation(Quaternion::Euler(v.x, v.y, v.z)); break;
        case TransformProperty::LocalEulers: raw_->localRotation = Quaternion::Euler(v.x, v.y, v.z); break;
    }
    return true;
}

bool TransformTween::Begin() {
    // A start value that was set beforehand is kept, so only liveness is checked then. The end is
    // resolved last because a relative end builds on from_, which must be known by then.
    if (!fromSet_ && !read(from_)) return false;
    if (fromSet_ && !life_.alive()) return false;
    resolveEnd();
    return true;
}

bool TransformTween::Apply(float fraction) { return write(Interpolate(from_, end_, fraction)); }

}  // namespace platform::tween
