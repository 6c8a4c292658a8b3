#include "platform/tween/TweenMath.h"

namespace platform::tween {

namespace {

constexpr float kRadToDeg = 57.29577951308232f;

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Rounding leaves angles that are 0 a hair below it; they must not read back as 360, or a
    // tween from them would turn the long way round.
    return d >= 360.0f - 1e-3f ? 0.0f : d;
}

}  // namespace

Quaternion Interpolate(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosom < 0) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float ka, kb;
    if (cosom > 0.9995f) {
        // Nearly the same rotation: a normalized straight line is exact enough and avoids 0/0.
        ka = 1 - t;
        kb = t;
    } else {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        ka = std::sin((1 - t) * omega) / sinom;
        kb = std::sin(t * omega) / sinom;
    }
    Quaternion q{ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

Vector3 EulerAngles(const Quaternion& q) {
    // Rotation matrix of q = Ry * Rx * Rz; x comes from its element (1, 2), y and z from the rest.
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float sx = std::fmax(-1.0f, std::fmin(1.0f, -m12));
    const float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        z = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        y = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        z = 0;
    }
    return {wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg)};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    const float fl = Length(forwardIn);
    if (fl <= 1e-12f) return Quaternion::Identity();
    const Vector3 f = forwardIn * (1 / fl);
    Vector3 r = Cross(upIn, f);
    float rl = Length(r);
    if (rl <= 1e-6f) {
        // Forward along up: any right angle will do; take the one nearest +x.
        r = Cross(Vector3{0, 0, 1}, f);
        rl = Length(r);
        if (rl <= 1e-6f) r = Cross(Vector3{1, 0, 0}, f), rl = Length(r);
    }
    r = r * (1 / rl);
    const Vector3 u = Cross(f, r);
    // Columns r, u, f form the rotation matrix; convert it to a quaternion.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, s / 4};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {s / 4, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, s / 4, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, s / 4, (m10 - m01) / s};
    }
    return q;
}

}  // namespace platform::tween
