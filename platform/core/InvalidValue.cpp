/*
 * Words and throws the refusal of a number: WhyNotSane gives the reason, in a form that
 * ThrowInvalidValue can put into its message.
 */
#include "platform/core/InvalidValue.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace platform {

std::string NumberText(double v) {
    if (std::isnan(v)) return "nan";  // whatever its sign bit
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

void ThrowInvalidValue(std::string_view what, std::string_view reason) {
    std::string message = "invalid value for ";
    message.append(what).append(": ").append(reason);
    throw std::invalid_argument(message);
}

std::string WhyNotSane(double v) {
    // NaN has to be caught here: it compares false with the limit below and would pass as sane.
    if (!std::isfinite(v)) return NumberText(v) + " is not a finite number";
    if (std::fabs(v) > kMaxMagnitude) return NumberText(v) + " is beyond the limit of " + NumberText(kMaxMagnitude);
    return {};
}

}  // namespace platform
