#pragma once
// Moves a transform along a spline: the ease maps time to the fraction of the path's length (eases
// that overshoot stop at the ends), in world or local coordinates, optionally turning the
// transform to face along the path:
//   SplineOrientation::None              the rotation is left alone;
//   SplineOrientation::TwoDimensional    about z only, so that the transform's x axis points along
//                                        the path as seen in the x-y plane;
//   SplineOrientation::ThreeDimensional  the transform's z axis points along the path, y up.
// The facing follows the path's own direction (first node to last), also on a pass that runs back.
// In relative mode the path is moved so that its first node lies where the transform was when the
// tween began. The spline is shared: changing it (closing, reversing) changes the tween's path.
#include <cstdint>
#include <memory>

#include "platform/tween/Spline.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenTarget.h"
#include "platform/world/Transform.h"

namespace platform::tween {

enum class SplineOrientation : int32_t { None = 0, TwoDimensional = 1, ThreeDimensional = 2 };

class SplineTween final : public Tween {
public:
    SplineTween() = default;
    // Throws std::invalid_argument for a null spline or a destroyed (or unshared) transform.
    SplineTween& Init(Transform& transform, std::shared_ptr<Spline> spline, float duration, bool isLocal = false,
                      SplineOrientation orientation = SplineOrientation::None);

    Transform* transform() const { return life_.alive() ? raw_ : nullptr; }
    const std::shared_ptr<Spline>& spline() const { return spline_; }
    bool isLocal() const { return local_; }
    SplineOrientation orientation() const { return orientation_; }
    const void* target() const override { return raw_; }

protected:
    void Reset() override;
    bool Begin() override;
    bool Apply(float fraction) override;

private:
    detail::Life life_;
    Transform* raw_ = nullptr;
    std::shared_ptr<Spline> spline_;
    bool local_ = false;
    SplineOrientation orientation_ = SplineOrientation::None;
    Vector3 offset_;
};

}  // namespace platform::tween
