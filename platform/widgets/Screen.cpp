/*
 * Forwards to Device on each call; width and height round to the nearest whole pixel, size passes
 * through unrounded.
 */
#include "platform/widgets/Screen.h"

#include <cmath>

#include "platform/io/Device.h"

namespace platform {

int Screen::width() { return static_cast<int>(std::lround(Device::screenSize().x)); }
int Screen::height() { return static_cast<int>(std::lround(Device::screenSize().y)); }
Vector2 Screen::size() { return Device::screenSize(); }
Rect Screen::safeArea() { return Device::safeArea(); }

}  // namespace platform
