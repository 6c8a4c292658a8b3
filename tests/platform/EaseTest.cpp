// Ease curves: the numbering and names of all 32 kinds, each curve against its closed form at
// sample points, and a few values worked out by hand so the closed forms below are checked too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/tween/Ease.h"

namespace platform::tween {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Four parabolic arcs joined end to end, shared by the three Bounce rows of the table. n is d
// squared (2.75 * 2.75 = 7.5625), so the first arc reaches exactly 1 at t = 1/d. Each later arc is
// centred on its own low point and dips to 0.75, 0.9375 and 0.984375 in turn.
double bounceOut(double t) {
    const double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    // For t = 0.5 the centre is 1.5 / 2.75 = 0.54545, the squared distance 0.002066, and the
    // result 0.015625 + 0.75 = 0.765625, which is the BounceOut value in the hand-worked cases.
    if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
    if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
    return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}

// One row of the reference table: number is cast to EaseType, name is compared with ToString, and
// closedForm gives the expected value in double so that its own rounding stays far below the
// test's tolerance.
struct Curve {
    int number;
    const char* name;
    std::function<double(double)> closedForm;
};

// The standard closed forms (amplitude 1; elastic period 0.3, 0.45 for in-out; back overshoot 1.70158) and
// the punch 2^(-10t) sin(2 pi t / 0.3), in double precision.
const Curve kCurves[] = {
    {0, "Linear", [](double t) { return t; }},
    {1, "SineIn", [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {2, "SineOut", [](double t) { return std::sin(t * kPi / 2); }},
    {3, "SineInOut", [](double t) { return (1 - std::cos(kPi * t)) / 2; }},
    {4, "QuadIn", [](double t) { return t * t; }},
    {5, "QuadOut", [](double t) { return t * (2 - t); }},
    {6, "QuadInOut", [](double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }},
    {7, "CubicIn", [](double t) { return std::pow(t, 3); }},
    {8, "CubicOut", [](double t) { return std::pow(t - 1, 3) + 1; }},
    {9, "CubicInOut", [](double t) { return t < 0.5 ? 4 * std::pow(t, 3) : (t - 1) * std::pow(2 * t - 2, 2) + 1; }},
    {10, "QuartIn", [](double t) { return std::pow(t, 4); }},
    {11, "QuartOut", [](double t) { return 1 - std::pow(t - 1, 4); }},
    {12, "QuartInOut", [](double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(t - 1, 4); }},
    {13, "QuintIn", [](double t) { return std::pow(t, 5); }},
    {14, "QuintOut", [](double t) { return 1 + std::pow(t - 1, 5); }},
    {15, "QuintInOut", [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5); }},
    {16, "ExpoIn", [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)); }},
    {17, "ExpoOut", [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
    {18, "ExpoInOut",
     [](double t) {
         // The ends are returned as they are because the formula misses them: at t = 0 it gives
         // 2^-10 / 2, about 0.0005, which is well over the 2e-5 tolerance.
         if (t == 0 || t == 1) return t;
         return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, 10 - 20 * t)) / 2;
     }},
    {19, "CircIn", [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {20, "CircOut", [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {21, "CircInOut",
     [](double t) {
         // The halves meet at t = 0.5, where both square roots are 0 and either branch gives 0.5.
         return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(2 - 2 * t, 2)) + 1) / 2;
     }},
    {22, "ElasticIn",
     [](double t) {
         // Without this case t = 0 would give about -0.0005 instead of 0, since the 2^-10 factor
         // is small but not zero.
         if (t == 0 || t == 1) return t;
         // s is a quarter of the period. It shifts the sine so that at t = 1 its argument is
         // -pi/2, and the leading minus turns that into exactly the end value 1.
         const double p = 0.3, s = p / 4;
         return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPi / p);
     }},
    {23, "ElasticOut",
     [](double t) {
         if (t == 0 || t == 1) return t;
         // With s = 0.075 the sine is zero at t = 0.075, so the curve first crosses 1 there. The
         // hand-worked cases check that point.
         const double p = 0.3, s = p / 4;
         return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
     }},
    {24, "ElasticInOut",
     [](double t) {
         if (t == 0 || t == 1) return t;
         // u runs from -1 to 1 and changes sign at the midpoint. At u = 0 the second branch gives
         // 0.5 * sin(-pi/2) + 1 = 0.5, so the halves join.
         const double p = 0.45, s = p / 4, u = 2 * t - 1;
         if (u < 0) return -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPi / p);
         return 0.5 * std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPi / p) + 1;
     }},
    {25, "Punch",
     [](double t) { return t == 0 || t == 1 ? 0.0 : std::pow(2, -10 * t) * std::sin(t * 2 * kPi / 0.3); }},
    {26, "BackIn", [](double t) { return t * t * ((1.70158 + 1) * t - 1.70158); }},
    {27, "BackOut", [](double t) { return 1 + (t - 1) * (t - 1) * ((1.70158 + 1) * (t - 1) + 1.70158); }},
    {28, "BackInOut",
     [](double t) {
         // The larger overshoot applies to both halves. They still meet at u = 1: the first gives
         // 0.5 * (s + 1 - s) = 0.5 and the second 0.5 * (-1 + 2) = 0.5.
         const double s = 1.70158 * 1.525;
         const double u = 2 * t;
         if (u < 1) return 0.5 * u * u * ((s + 1) * u - s);
         return 0.5 * ((u - 2) * (u - 2) * ((s + 1) * (u - 2) + s) + 2);
     }},
    {29, "BounceIn", [](double t) { return 1 - bounceOut(1 - t); }},
    {30, "BounceOut", bounceOut},
    {31, "BounceInOut", [](double t) { return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2; }},
};

TEST(Ease, EveryKindHasItsNumberNameAndClosedForm) {
    // Adding a kind without a row here, or a row without a kind, stops the build instead of
    // leaving a curve untested.
    static_assert(sizeof(kCurves) / sizeof(kCurves[0]) == kEaseTypeCount);
    // Includes both ends, where several curves have special cases, and 0.5, where the in-out
    // curves change halves.
    const double samples[] = {0, 0.05, 0.1, 0.2, 0.25, 0.33, 0.4, 0.5, 0.6, 0.66, 0.75, 0.8, 0.9, 0.95, 1};
    for (const Curve& c : kCurves) {
        const auto type = static_cast<EaseType>(c.number);
        EXPECT_EQ(ToString(type), c.name);
        for (double t : samples)
            EXPECT_NEAR(Evaluate(type, static_cast<float>(t)), c.closedForm(t), 2e-5) << c.name << " at " << t;
        // The ends are held to a few float steps, much tighter than the 2e-5 above. A leftover
        // such as 2^-10 from an exponential curve would fail here.
        EXPECT_FLOAT_EQ(Evaluate(type, 0), 0) << c.name;
        // Kind 25, Punch, swings around 0 and comes back to it, so it is the one curve that does
        // not end at 1.
        EXPECT_FLOAT_EQ(Evaluate(type, 1), c.number == 25 ? 0.0f : 1.0f) << c.name;
    }
}

// The expected values do not come from kCurves, so an error made both there and in Evaluate still
// shows. QuintInOut at 0.75 is 1 - 16 * 0.25^5 = 0.984375; Punch at 0.075 is a quarter period in,
// so its sine is 1 and 2^-0.75 = 0.5946 remains.
TEST(Ease, ValuesWorkedOutByHand) {
    struct Case {
        EaseType type;
        float t, value;
    } cases[] = {
        {EaseType::QuadInOut, 0.25f, 0.125f},       {EaseType::CubicOut, 0.5f, 0.875f},
        {EaseType::QuintInOut, 0.75f, 0.984375f},   {EaseType::SineInOut, 0.5f, 0.5f},
        {EaseType::ExpoIn, 0.5f, 0.03125f},         {EaseType::CircOut, 0.5f, 0.8660254f},
        {EaseType::BounceOut, 0.5f, 0.765625f},     {EaseType::BounceOut, 1 / 2.75f, 1.0f},
        {EaseType::ElasticOut, 0.075f, 1.0f},       {EaseType::Punch, 0.075f, 0.5946036f},
        {EaseType::BackIn, 0.5f, -0.0876975f},      {EaseType::BounceInOut, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.type, c.t), c.value, 1e-5) << ToString(c.type) << " at " << c.t;
}

// Looking up a function for an unknown number throws, while naming one yields "?", so a bad value
// can still be printed in a message. Both sides of the range are tried, as a signed value may be
// negative; 31 is the last valid number.
TEST(Ease, NumbersOutsideTheEnumerationAreRefused) {
    EXPECT_THROW(GetEaseFunction(static_cast<EaseType>(32)), std::invalid_argument);
    EXPECT_THROW(GetEaseFunction(static_cast<EaseType>(-1)), std::invalid_argument);
    EXPECT_EQ(ToString(static_cast<EaseType>(40)), "?");
    EXPECT_TRUE(IsEaseType(31));
    EXPECT_FALSE(IsEaseType(32));
}

}  // namespace
}  // namespace platform::tween
