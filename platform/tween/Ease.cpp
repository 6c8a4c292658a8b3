/*
 * Computes easing curves as stateless functions of the time fraction and finds them by number in
 * one table. The ease number is the table index, so the order of the rows and the enum values must
 * change together. Lookups check the number before indexing. Evaluate repeats the lookup on each
 * call, while a caller that samples one curve often can keep the function pointer.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace platform::tween {

namespace {

constexpr float kPi = 3.14159265358979f;
// Overshoot of the Back curves (about 10 % past the end), and its in-out variant.
constexpr float kBack = 1.70158f;
// Each half of the in-out curve is drawn at half height, which would halve the overshoot; the
// larger factor, about 2.595, brings it back to about 10 %.
constexpr float kBackInOut = kBack * 1.525f;
// Period of the elastic and punch oscillations, as a fraction of the pass.
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.45f;

float linear(float t) { return t; }

float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
float sineOut(float t) { return std::sin(t * kPi / 2); }
float sineInOut(float t) { return -(std::cos(kPi * t) - 1) / 2; }

float quadIn(float t) { return t * t; }
float quadOut(float t) { return 1 - (1 - t) * (1 - t); }
float quadInOut(float t) {
    if (t < 0.5f) return 2 * t * t;
    const float u = -2 * t + 2;
    return 1 - u * u / 2;
}

float cubicIn(float t) { return t * t * t; }
float cubicOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}
float cubicInOut(float t) {
    if (t < 0.5f) return 4 * t * t * t;
    const float u = -2 * t + 2;
    return 1 - u * u * u / 2;
}

float quartIn(float t) { return t * t * t * t; }
float quartOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u * u;
}
float quartInOut(float t) {
    if (t < 0.5f) return 8 * t * t * t * t;
    const float u = -2 * t + 2;
    return 1 - u * u * u * u / 2;
}

float quintIn(float t) { return t * t * t * t * t; }
float quintOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u * u * u;
}
float quintInOut(float t) {
    if (t < 0.5f) return 16 * t * t * t * t * t;
    const float u = -2 * t + 2;
    return 1 - u * u * u * u * u / 2;
}

// The exponential curves are pinned at both ends: 2^-10 is not quite 0.
float expoIn(float t) { return t <= 0 ? 0 : std::exp2(10 * t - 10); }
// Only the end the exponential misses is pinned; at t = 0 the formula is already exactly 0.
float expoOut(float t) { return t >= 1 ? 1 : 1 - std::exp2(-10 * t); }
float expoInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
}

// Outside [0, 1] the circle has no value; the curves hold their end values there.
float circIn(float t) { return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t)); }
float circOut(float t) { return std::sqrt(std::fmax(0.0f, 1 - (t - 1) * (t - 1))); }
float circInOut(float t) {
    if (t < 0.5f) return (1 - std::sqrt(std::fmax(0.0f, 1 - 4 * t * t))) / 2;
    const float u = -2 * t + 2;
    return (std::sqrt(std::fmax(0.0f, 1 - u * u)) + 1) / 2;
}

float elasticIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // In units of 10t the period is 3, and the extra 0.75 is a quarter of it: the sine is -1 as t
    // reaches 1, so the curve arrives at 1 without a jump.
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / (10 * kElasticPeriod)));
}
float elasticOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / (10 * kElasticPeriod))) + 1;
}
float elasticInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The period is 4.5 here and 1.125 its quarter, so s is -1 at t = 0.5 and both branches give
    // 0.5.
    const float s = std::sin((20 * t - 11.125f) * (2 * kPi / (10 * kElasticInOutPeriod)));
    return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2 : std::exp2(-20 * t + 10) * s / 2 + 1;
}

// A decaying shake: 2^(-10 t) sin(2 pi t / period), zero at both ends.
float punch(float t) {
    // At t = 1 the sine is a third of the way into a period, not at a zero; without the pin the
    // shake would end about 0.0008 off.
    if (t <= 0 || t >= 1) return 0;
    return std::exp2(-10 * t) * std::sin(t * (2 * kPi / kElasticPeriod));
}

// The cubic and square weights differ by 1, so the curve ends at 1; it stays below 0 until t is
// about 0.63.
float backIn(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }
float backOut(float t) {
    const float u = t - 1;
    return 1 + (kBack + 1) * u * u * u + kBack * u * u;
}
float backInOut(float t) {
    if (t < 0.5f) {
        const float u = 2 * t;
        return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
    }
    const float u = 2 * t - 2;
    return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
}

// Four parabolas of the same steepness. Since n is d squared, the first reaches 1 at t = 1/d. Each
// later arc is centred on its interval and lifted so that it is 1 at both ends: the second has
// half-width 0.5/d, which adds 0.25 to its low point of 0.75.
float bounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
float bounceIn(float t) { return 1 - bounceOut(1 - t); }
float bounceInOut(float t) { return t < 0.5f ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2; }

// Pairs a curve with its name so that one index serves both lookups. A table with too few rows
// would still compile and leave null functions at its end.
struct Entry {
    EaseFunction fn;
    std::string_view name;
};

// In the order of the numbering.
constexpr Entry kEases[kEaseTypeCount] = {
    {linear, "Linear"},           {sineIn, "SineIn"},         {sineOut, "SineOut"},
    {sineInOut, "SineInOut"},     {quadIn, "QuadIn"},         {quadOut, "QuadOut"},
    {quadInOut, "QuadInOut"},     {cubicIn, "CubicIn"},       {cubicOut, "CubicOut"},
    {cubicInOut, "CubicInOut"},   {quartIn, "QuartIn"},       {quartOut, "QuartOut"},
    {quartInOut, "QuartInOut"},   {quintIn, "QuintIn"},       {quintOut, "QuintOut"},
    {quintInOut, "QuintInOut"},   {expoIn, "ExpoIn"},         {expoOut, "ExpoOut"},
    {expoInOut, "ExpoInOut"},     {circIn, "CircIn"},         {circOut, "CircOut"},
    {circInOut, "CircInOut"},     {elasticIn, "ElasticIn"},   {elasticOut, "ElasticOut"},
    {elasticInOut, "ElasticInOut"}, {punch, "Punch"},         {backIn, "BackIn"},
    {backOut, "BackOut"},         {backInOut, "BackInOut"},   {bounceIn, "BounceIn"},
    {bounceOut, "BounceOut"},     {bounceInOut, "BounceInOut"},
};

}  // namespace

bool IsEaseType(int32_t value) { return value >= 0 && value < kEaseTypeCount; }

EaseFunction GetEaseFunction(EaseType type) {
    // The enum can hold any int32_t, such as 40 from a script, so the check has to come before the
    // array read.
    const auto i = static_cast<int32_t>(type);
    if (!IsEaseType(i)) throw std::invalid_argument("no ease type " + std::to_string(i));
    return kEases[i].fn;
}

float Evaluate(EaseType type, float t) { return GetEaseFunction(type)(t); }

std::string_view ToString(EaseType type) {
    const auto i = static_cast<int32_t>(type);
    return IsEaseType(i) ? kEases[i].name : std::string_view("?");
}

}  // namespace platform::tween
