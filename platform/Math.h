/*
 * Plain float aggregates for vectors, colours, rotations and rectangles, with componentwise
 * arithmetic on Vector2 and Vector3 and memberwise equality on every type here. Nothing checks or
 * normalises the components, so a value holds exactly what was put in it.
 */
#pragma once
// Value types shared by the platform layer and the script surface; scripts receive them by value.
#include <cmath>

namespace platform {

struct Vector2 {
    float x = 0, y = 0;
    // Equality is exact, without a tolerance: a component that is NaN makes a value unequal even
    // to itself.
    friend bool operator==(const Vector2&, const Vector2&) = default;
    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

// Alpha starts at 1, so a default Color is opaque black.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// The default is the identity rotation, not all zeros.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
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
