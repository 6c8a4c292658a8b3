#pragma once
// Ease curves: the shape of a tween's progress. Every curve maps the time fraction t (0 at the
// start of a pass, 1 at its end) to a value fraction that is 0 at t = 0 and 1 at t = 1; Back and
// Elastic leave [0, 1] on the way, and Punch returns to 0 at t = 1 (it shakes about the start value
// and ends where it began, the end value giving only the direction and size of the punch).
//
// The numbering is fixed: scripts pass these numbers across the script boundary.
#include <cstdint>
#include <string_view>

namespace platform::tween {

enum class EaseType : int32_t {
    Linear = 0,
    SineIn = 1,
    SineOut = 2,
    SineInOut = 3,
    QuadIn = 4,
    QuadOut = 5,
    QuadInOut = 6,
    CubicIn = 7,
    CubicOut = 8,
    CubicInOut = 9,
    QuartIn = 10,
    QuartOut = 11,
    QuartInOut = 12,
    QuintIn = 13,
    QuintOut = 14,
    QuintInOut = 15,
    ExpoIn = 16,
    ExpoOut = 17,
    ExpoInOut = 18,
    CircIn = 19,
    CircOut = 20,
    CircInOut = 21,
    ElasticIn = 22,
    ElasticOut = 23,
    ElasticInOut = 24,
    Punch = 25,
    BackIn = 26,
    BackOut = 27,
    BackInOut = 28,
    BounceIn = 29,
    BounceOut = 30,
    BounceInOut = 31,
};

inline constexpr int kEaseTypeCount = 32;

using EaseFunction = float (*)(float t);

// The curve of an ease kind; throws std::invalid_argument for a number outside 0..31.
EaseFunction GetEaseFunction(EaseType type);
// The curve's value at t (t is not clamped: a caller may evaluate outside [0, 1]).
float Evaluate(EaseType type, float t);
// True for the numbers 0..31.
bool IsEaseType(int32_t value);
// The member's name ("QuadInOut"); "?" for a number outside the enumeration.
std::string_view ToString(EaseType type);

}  // namespace platform::tween
