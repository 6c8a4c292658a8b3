#pragma once
// The screen as the device reports it (run options --screen and --safe-area headless).
#include "platform/core/Math.h"

namespace platform {

class Screen {
public:
    static int width();
    static int height();
    static Vector2 size();
    // The area not covered by notches and rounded corners, in pixels from the lower-left corner;
    // the whole screen unless the device reports one.
    static Rect safeArea();
};

}  // namespace platform
