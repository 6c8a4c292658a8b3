#pragma once
// Value types shared by the platform layer and the script surface; scripts receive them by value.
#include <algorithm>
#include <cmath>

namespace platform {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
    float x = 0, y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Division by zero gives infinities or NaN, as float division does.
    Vector2 operator/(float s) const { return {x / s, y / s}; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length; the zero vector for vectors too short to have a direction.
    Vector2 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3 operator-() const { return {-x, -y, -z}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length; the zero vector for vectors too short to have a direction.
    Vector3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
    // The angle between the two directions in degrees (0 to 180); 0 when either is zero.
    static float Angle(const Vector3& a, const Vector3& b) {
        const float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0;
        return std::acos(std::clamp(Dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
    }
    // From current towards target by at most maxDistanceDelta, never past the target.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        const Vector3 d = target - current;
        const float m = d.magnitude();
        if (m <= maxDistanceDelta || m == 0) return target;
        return current + d / m * maxDistanceDelta;
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float m = v.magnitude();
        return m > maxLength ? v / m * maxLength : v;
    }
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float n = onNormal.sqrMagnitude();
        return n < 1e-15f ? Vector3{} : onNormal * (Dot(v, onNormal) / n);
    }
    static Vector3 Min(const Vector3& a, const Vector3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vector3 Max(const Vector3& a, const Vector3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
};

// Whole-number 3D vectors: grid cells and other integer coordinates.
struct Vector3Int {
    int x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3Int&, const Vector3Int&) = default;
    Vector3Int operator+(const Vector3Int& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3Int operator-(const Vector3Int& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;

    static Quaternion Identity() { return {}; }
    // Rotation by Euler angles in degrees, applied z first, then x, then y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        constexpr float kHalfRad = 3.14159265358979f / 360.0f;
        const float cx = std::cos(xDeg * kHalfRad), sx = std::sin(xDeg * kHalfRad);
        const float cy = std::cos(yDeg * kHalfRad), sy = std::sin(yDeg * kHalfRad);
        const float cz = std::cos(zDeg * kHalfRad), sz = std::sin(zDeg * kHalfRad);
        const Quaternion qx{sx, 0, 0, cx}, qy{0, sy, 0, cy}, qz{0, 0, sz, cz};
        return qy * qx * qz;
    }
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates v by this (unit) quaternion.
    Vector3 operator*(const Vector3& v) const {
        const Vector3 u{x, y, z};
        const Vector3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
        return {v.x + w * t.x + (u.y * t.z - u.z * t.y), v.y + w * t.y + (u.z * t.x - u.x * t.z),
                v.z + w * t.z + (u.x * t.y - u.y * t.x)};
    }
    Quaternion Inverse() const { return {-x, -y, -z, w}; }

    // Rotation by angleDeg degrees about axis (any length; the zero axis gives no rotation).
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis) {
        const Vector3 n = axis.normalized();
        if (n == Vector3{}) return {};
        const float h = angleDeg * kDeg2Rad * 0.5f, s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // The Euler angles (degrees, each 0 to 360) that Euler() turns back into this rotation.
    Vector3 eulerAngles() const {
        const float sx = std::clamp(2 * (w * x - y * z), -1.0f, 1.0f);
        float ex, ey, ez;
        if (std::abs(sx) > 0.9999995f) {  // looking straight up or down: put all the turn in y
            ex = std::copysign(90.0f, sx);
            ey = std::atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z)) * kRad2Deg;
            ez = 0;
        } else {
            ex = std::asin(sx) * kRad2Deg;
            ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y)) * kRad2Deg;
            ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z)) * kRad2Deg;
        }
        auto wrap = [](float deg) {
            float r = std::fmod(deg, 360.0f);
            if (r < 0) r += 360.0f;
            return r >= 359.9995f ? 0.0f : r + 0.0f;  // + 0: no negative zero
        };
        return {wrap(ex), wrap(ey), wrap(ez)};
    }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Unit length; identity for a zero quaternion.
    Quaternion normalized() const {
        const float m = std::sqrt(Dot(*this, *this));
        return m < 1e-15f ? Quaternion{} : Quaternion{x / m, y / m, z / m, w / m};
    }
    // The angle in degrees between two rotations (0 to 180).
    static float Angle(const Quaternion& a, const Quaternion& b) {
        const float d = std::min(std::abs(Dot(a.normalized(), b.normalized())), 1.0f);
        return d > 0.999999f ? 0.0f : 2 * std::acos(d) * kRad2Deg;
    }
    // Spherical interpolation along the shorter arc; t is clamped to 0..1.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        Quaternion e = b;
        float cosom = Dot(a, b);
        if (cosom < 0) {
            cosom = -cosom;
            e = {-b.x, -b.y, -b.z, -b.w};
        }
        float ka = 1 - t, kb = t;
        if (cosom < 0.9995f) {
            const float om = std::acos(cosom), so = std::sin(om);
            ka = std::sin((1 - t) * om) / so;
            kb = std::sin(t * om) / so;
        }
        return Quaternion{a.x * ka + e.x * kb, a.y * ka + e.y * kb, a.z * ka + e.z * kb, a.w * ka + e.w * kb}.normalized();
    }
    // The rotation that turns +z towards forward with +y as near to upwards as it can be;
    // identity for a zero forward.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = {0, 1, 0}) {
        const Vector3 f = forward.normalized();
        if (f == Vector3{}) return {};
        Vector3 r = Vector3::Cross(upwards, f).normalized();
        if (r == Vector3{}) r = Vector3::Cross(std::abs(f.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 0, 1}, f).normalized();
        const Vector3 u = Vector3::Cross(f, r);
        // The columns r, u, f form the rotation matrix.
        const float trace = r.x + u.y + f.z;
        Quaternion q;
        if (trace > 0) {
            const float s = std::sqrt(trace + 1) * 2;
            q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, s / 4};
        } else if (r.x > u.y && r.x > f.z) {
            const float s = std::sqrt(1 + r.x - u.y - f.z) * 2;
            q = {s / 4, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
        } else if (u.y > f.z) {
            const float s = std::sqrt(1 + u.y - r.x - f.z) * 2;
            q = {(u.x + r.y) / s, s / 4, (f.y + u.z) / s, (f.x - r.z) / s};
        } else {
            const float s = std::sqrt(1 + f.z - r.x - u.y) * 2;
            q = {(f.x + r.z) / s, (f.y + u.z) / s, s / 4, (r.y - u.x) / s};
        }
        return q.normalized();
    }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Bounds {
    Vector3 center, extents;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Ray {
    Vector3 origin, direction;
    friend bool operator==(const Ray&, const Ray&) = default;
};

struct Ray2D {
    Vector2 origin, direction;
    friend bool operator==(const Ray2D&, const Ray2D&) = default;
};

}  // namespace platform
