#pragma once
// A spring tween pulls a value (float, Vector2, Vector3, Vector4, Color) towards its end value
// like a damped spring: no duration or ease, it moves until it has settled (within the settle
// distance, barely moving), then takes the end value exactly and completes. Delay, time scales,
// callbacks, context and follow-up work as for any tween; loops and the ease are not used.
//
// frequency: oscillations per second of the undamped spring; dampingRatio: 1 arrives as fast as
// possible without overshooting, below 1 overshoots and wobbles, above 1 creeps. Retargeting a
// running spring (SetTo) keeps its velocity, so the motion stays smooth.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/core/InvalidValue.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenMath.h"
#include "platform/tween/TweenTarget.h"

namespace platform::tween {

namespace detail {

inline float Scaled(float v, float s) { return v * s; }
inline Vector2 Scaled(const Vector2& v, float s) { return v * s; }
inline Vector3 Scaled(const Vector3& v, float s) { return v * s; }
inline Vector4 Scaled(const Vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
inline Color Scaled(const Color& v, float s) { return {v.r * s, v.g * s, v.b * s, v.a * s}; }
inline float Norm2(float v) { return v * v; }
inline float Norm2(const Vector2& v) { return v.x * v.x + v.y * v.y; }
inline float Norm2(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Norm2(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
inline float Norm2(const Color& v) { return v.r * v.r + v.g * v.g + v.b * v.b + v.a * v.a; }

}  // namespace detail

template <class T>
class SpringTween final : public Tween {
public:
    SpringTween() = default;

    // Throws std::invalid_argument for an absent target or a frequency or damping ratio that is
    // not a positive finite number.
    SpringTween& Init(std::shared_ptr<TweenTarget<T>> target, const T& to, float frequency = 3,
                      float dampingRatio = 0.5f) {
        if (!target || !target->alive()) throw std::invalid_argument("tween target is absent");
        SetSpring(frequency, dampingRatio);
        target_ = std::move(target);
        to_ = to;
        return *this;
    }
    SpringTween& SetSpring(float frequency, float dampingRatio) {
        if (!(frequency > 0) || !std::isfinite(frequency) || !(dampingRatio > 0) || !std::isfinite(dampingRatio))
            ThrowInvalidValue("the spring", "a frequency of " + NumberText(frequency) + " and a damping ratio of " +
                                                 NumberText(dampingRatio) + " are not both positive numbers");
        omega_ = 2 * 3.14159265358979f * frequency;
        zeta_ = dampingRatio;
        return *this;
    }
    SpringTween& SetTo(const T& to) {
        to_ = to;
        if (begun()) end_ = relative() ? Offset(start_, to_) : to_;
        return *this;
    }
    SpringTween& SetVelocity(const T& velocity) {
        velocity_ = velocity;
        return *this;
    }
    SpringTween& SetSettleDistance(float distance) {
        if (!(distance > 0) || !std::isfinite(distance))
            ThrowInvalidValue("the settle distance", NumberText(distance) + " is not a positive number");
        settle_ = distance;
        return *this;
    }
    const T& value() const { return x_; }
    const T& velocity() const { return velocity_; }
    const T& end() const { return end_; }
    const void* target() const override { return target_ ? target_->owner() : nullptr; }

protected:
    void Reset() override {
        Tween::Reset();
        target_.reset();
        x_ = start_ = to_ = end_ = velocity_ = T{};
        omega_ = 2 * 3.14159265358979f * 3;
        zeta_ = 0.5f;
        settle_ = 1e-3f;
    }
    bool Begin() override {
        if (!target_ || !target_->TryGet(x_)) return false;
        start_ = x_;
        end_ = relative() ? Offset(start_, to_) : to_;
        return true;
    }
    // Used by Stop(true) and JumpTo: the straight line from the start value to the end value.
    bool Apply(float fraction) override {
        x_ = Interpolate(start_, end_, fraction);
        if (fraction == 1) velocity_ = T{};
        return target_->TrySet(x_);
    }
    void Advance(double dt) override {
        // Semi-implicit Euler in steps short enough to stay stable for stiff springs.
        const int steps = std::max(1, static_cast<int>(std::ceil(dt * 240.0)));
        const float h = static_cast<float>(dt / steps);
        for (int i = 0; i < steps; ++i) {
            const T pull = Offset(detail::Scaled(Offset(x_, detail::Scaled(end_, -1)), -omega_ * omega_),
                                  detail::Scaled(velocity_, -2 * zeta_ * omega_));
            velocity_ = Offset(velocity_, detail::Scaled(pull, h));
            x_ = Offset(x_, detail::Scaled(velocity_, h));
        }
        const bool settled = detail::Norm2(Offset(x_, detail::Scaled(end_, -1))) <= settle_ * settle_ &&
                             detail::Norm2(velocity_) <= settle_ * settle_ * omega_ * omega_;
        if (settled) {
            x_ = end_;
            velocity_ = T{};
        }
        if (!target_->TrySet(x_)) {
            Finish(false);
            return;
        }
        if (settled) Finish(true);
    }

private:
    std::shared_ptr<TweenTarget<T>> target_;
    T x_{}, start_{}, to_{}, end_{}, velocity_{};
    float omega_ = 2 * 3.14159265358979f * 3;
    float zeta_ = 0.5f;
    float settle_ = 1e-3f;
};

}  // namespace platform::tween
