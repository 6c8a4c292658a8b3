#pragma once
// The tween of a transform's position, scale or Euler angles. It is its own target (no separate
// target object), so the ones taken from TweenManager::TakeTransformTween are reused without
// allocating: a finished one goes back to the pool with its transform reference dropped.
#include <cstdint>

#include "platform/tween/ValueTween.h"
#include "platform/world/Transform.h"

namespace platform::tween {

enum class TransformProperty : int32_t {
    Position,       // world position
    LocalPosition,
    LocalScale,
    Eulers,         // world Euler angles, degrees (read back in [0, 360))
    LocalEulers,
};

class TransformTween final : public ValueTween<Vector3> {
public:
    // Sets the transform and its property; throws std::invalid_argument for a destroyed transform
    // or one no shared pointer owns.
    TransformTween& SetTransform(Transform& transform, TransformProperty property);
    // SetTransform, then the end value and the duration.
    TransformTween& Init(Transform& transform, TransformProperty property, const Vector3& to, float duration);

    // The transform while it exists, else nullptr.
    Transform* transform() const { return life_.alive() ? raw_ : nullptr; }
    TransformProperty property() const { return property_; }
    const void* target() const override { return raw_; }

protected:
    void Reset() override;
    bool Begin() override;
    bool Apply(float fraction) override;
    // Writes through the transform this object holds, not through a target object.
    void BindApply(detail::TweenHot& hot) override { Tween::BindApply(hot); }

private:
    bool read(Vector3& out) const;
    bool write(const Vector3& v) const;

    detail::Life life_;
    Transform* raw_ = nullptr;
    TransformProperty property_ = TransformProperty::Position;
};

}  // namespace platform::tween
