#pragma once
// The arithmetic tweens need on the platform's value types: interpolation (unclamped, so that eases
// which overshoot carry the value past its ends), addition for relative tweens, and the rotation
// helpers of the transform and spline tweens.
#include <cmath>

#include "platform/core/Math.h"

namespace platform::tween {

inline float Interpolate(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 Interpolate(const Vector2& a, const Vector2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
inline Vector3 Interpolate(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Vector4 Interpolate(const Vector4& a, const Vector4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
inline Color Interpolate(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Rect Interpolate(const Rect& a, const Rect& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}
// Spherical interpolation along the shorter arc; t outside [0, 1] continues along the same arc.
Quaternion Interpolate(const Quaternion& a, const Quaternion& b, float t);

// The end value of a relative tween: the start value plus the given amount (for rotations the
// amount is applied after the start rotation).
inline float Offset(float from, float by) { return from + by; }
inline Vector2 Offset(const Vector2& from, const Vector2& by) { return from + by; }
inline Vector3 Offset(const Vector3& from, const Vector3& by) { return from + by; }
inline Vector4 Offset(const Vector4& from, const Vector4& by) {
    return {from.x + by.x, from.y + by.y, from.z + by.z, from.w + by.w};
}
inline Color Offset(const Color& from, const Color& by) {
    return {from.r + by.r, from.g + by.g, from.b + by.b, from.a + by.a};
}
inline Rect Offset(const Rect& from, const Rect& by) {
    return {from.x + by.x, from.y + by.y, from.width + by.width, from.height + by.height};
}
inline Quaternion Offset(const Quaternion& from, const Quaternion& by) { return from * by; }

// Euler angles in degrees, each in [0, 360), of a unit rotation, such that
// Quaternion::Euler(x, y, z) gives the rotation back (z applied first, then x, then y).
Vector3 EulerAngles(const Quaternion& q);
// The rotation that turns +z to `forward` with +y as close to `up` as possible; the identity for a
// zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = {0, 1, 0});

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace platform::tween
