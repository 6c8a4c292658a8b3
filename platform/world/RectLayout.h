#pragma once
// The rectangle layout of the current World: the rectangles marked dirty (RectTransform.h) wait in
// one list, and a pass lays out only their subtrees, topmost first. The widgets run it at the end
// of every frame and before the input is handled (so hits see the current layout).
#include <cstddef>
#include <cstdint>

namespace platform {

// Running totals for the current World, for tests and benchmarks.
struct LayoutStats {
    uint64_t passes = 0;        // layout passes that had work
    uint64_t rectsLaidOut = 0;  // rectangles recomputed
    uint64_t groupsPlaced = 0;  // layout groups that placed their children
};

class RectLayout {
public:
    // Lays out every pending rectangle now; nothing without a World.
    static void Run();
    static LayoutStats stats();
    // Rectangles waiting in the dirty list.
    static size_t pendingCount();
    // The RunContext slot of the layout's state: it exists once a rectangle was marked in the run.
    static size_t StateSlot();
};

}  // namespace platform
