#pragma once
#include <string>

namespace render::testing {

// Sends WM_DELETE_WINDOW, as a window manager does when the user closes a window, to the window
// with this title on $DISPLAY. False when no such window exists.
bool CloseWindowNamed(const std::string& title);

}  // namespace render::testing
