#pragma once
// Scalar helpers of game code: clamping, interpolation, angles in degrees, tolerant comparison.
// In double precision, the precision of script numbers.
#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

struct Mathf {
    static constexpr double kPI = 3.14159265358979323846;
    static constexpr double kDeg2Rad = kPI / 180.0;
    static constexpr double kRad2Deg = 180.0 / kPI;
    // The smallest positive single-precision value: engine values are floats.
    static constexpr double kEpsilon = std::numeric_limits<float>::denorm_min();

    static double Clamp(double value, double min, double max) { return value < min ? min : value > max ? max : value; }
    static double Clamp01(double value) { return Clamp(value, 0, 1); }
    static double LerpUnclamped(double a, double b, double t) { return a + (b - a) * t; }
    static double Lerp(double a, double b, double t) { return LerpUnclamped(a, b, Clamp01(t)); }
    // Where value lies between a and b (0 at a, 1 at b, clamped); 0 when a equals b.
    static double InverseLerp(double a, double b, double value) { return a == b ? 0 : Clamp01((value - a) / (b - a)); }
    // Equal within what single-precision arithmetic can tell apart: a relative tolerance of 1e-6,
    // and never less than eight times the smallest normal float.
    static bool Approximately(double a, double b) {
        const double tolerance = std::max(1e-6 * std::max(std::abs(a), std::abs(b)),
                                          8.0 * std::numeric_limits<float>::min());
        return std::abs(b - a) < tolerance;
    }
    static double Sign(double f) { return f >= 0 ? 1 : -1; }
    // Halves round to the even neighbour, as .NET-style engines round.
    static double Round(double f) { return f - std::remainder(f, 1.0); }
    // t wrapped into 0 .. length (length > 0).
    static double Repeat(double t, double length) { return Clamp(t - std::floor(t / length) * length, 0, length); }
    // t bouncing between 0 and length.
    static double PingPong(double t, double length) {
        t = Repeat(t, length * 2);
        return length - std::abs(t - length);
    }
    static double MoveTowards(double current, double target, double maxDelta) {
        if (std::abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    // Hermite interpolation from a to b, smooth at both ends.
    static double SmoothStep(double from, double to, double t) {
        t = Clamp01(t);
        t = -2.0 * t * t * t + 3.0 * t * t;
        return to * t + from * (1.0 - t);
    }
    // The shortest difference between two angles in degrees (-180 to 180).
    static double DeltaAngle(double current, double target) {
        double delta = Repeat(target - current, 360.0);
        if (delta > 180.0) delta -= 360.0;
        return delta;
    }
    // Lerp along the shorter way round (degrees).
    static double LerpAngle(double a, double b, double t) { return a + DeltaAngle(a, b) * Clamp01(t); }

};

}  // namespace platform
