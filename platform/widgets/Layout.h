#pragma once
// The layout pass of the user interface: once per frame at its end (after LateUpdate, the
// destructions and a scene load), only over rectangles that changed (see RectTransform.h), after
// root canvases have followed the screen size. The input stage runs it too when there is input,
// so that hits see the current layout.
#include <cstddef>

#include "platform/world/RectLayout.h"

namespace platform {

class UiLayout {
public:
    // Root canvases follow the screen, then every pending layout is done now (the frame does this
    // by itself after LateUpdate).
    static void Run();
    static LayoutStats stats();
    // Rectangles waiting in the dirty list.
    static size_t pendingCount();
};

}  // namespace platform
