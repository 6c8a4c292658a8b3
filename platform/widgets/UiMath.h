#pragma once
// Internal to platform/widgets: small vector helpers and destroy-aware handles from raw pointers.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform::detail {

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
inline Vector3 Normalized(const Vector3& v) {
    const float l = Length(v);
    return l > 0 ? v * (1.0f / l) : Vector3{};
}
inline float Length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A handle to an object owned by a shared pointer (components and assets are); empty for nullptr.
template <class T>
Ref<T> RefOf(T* p) {
    if (p == nullptr) return {};
    auto sp = p->weak_from_this().lock();
    if (!sp) return {};
    return Ref<T>(std::shared_ptr<T>(sp, p));
}

// The ray's point on the plane through `point` with normal `normal`; false when parallel or behind.
inline bool IntersectPlane(const Ray& ray, const Vector3& point, const Vector3& normal, Vector3& hit) {
    const float denom = Dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return false;
    const float t = Dot(point - ray.origin, normal) / denom;
    if (t < 0) return false;
    hit = ray.origin + ray.direction * t;
    return true;
}

}  // namespace platform::detail
