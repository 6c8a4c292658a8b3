#pragma once
// The one wording of a refused value: "invalid value for Rigidbody2D.mass: -1 is not above 0".
// The engine's own range checks and the script binding's finite-number rule (script/bind) both
// throw through it, so a script sees the same form whichever of them refused its number.
#include <string>
#include <string_view>

namespace platform {

// The largest magnitude a number from a script may have where it reaches the engine's bodies,
// transforms, layout, tweens, sound and drawing. Far beyond any screen, world or duration the game
// uses, and small enough that the products Box2D and the layout form of a few of them (an area,
// an inertia, a scaled size) stay finite in single precision.
inline constexpr double kMaxMagnitude = 1e9;

// A number as messages write it: "nan", "inf", "-inf", "1e+30", "0.5".
std::string NumberText(double v);

// Throws std::invalid_argument("invalid value for <what>: <reason>"). `what` names the member
// ("Rigidbody2D.mass", "argument #1 of Rigidbody2D.AddForce").
[[noreturn]] void ThrowInvalidValue(std::string_view what, std::string_view reason);

// Empty when v is finite and within ±kMaxMagnitude; otherwise the reason it is refused.
std::string WhyNotSane(double v);

}  // namespace platform
