#pragma once
// Internal to platform/world: the dirty list and totals of the rectangle layout, kept in the run's
// RunContext, and the pass over them (a friend of RectTransform).
#include <memory>
#include <vector>

#include "platform/world/RectLayout.h"

namespace platform {
class RectTransform;
}

namespace platform::detail {

struct RectLayoutState {
    std::vector<std::shared_ptr<RectTransform>> dirty;
    LayoutStats stats;
};

// The current run's state, made on first use; nullptr when no World exists.
RectLayoutState* RectLayoutIfAny();

struct LayoutPass {
    // Lays out r's subtree where needed (r itself always). state may be null (no World).
    static void LayoutTree(RectTransform* r, RectLayoutState* state);
    // The dirty list, topmost first.
    static void Run(RectLayoutState& state);
};

}  // namespace platform::detail
