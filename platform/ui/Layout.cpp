/*
 * Recomputes marked rectangles from the top down and lets layout groups place their children on
 * the way. The dirty list and the counters live in a UiState held by the current World. Both entry
 * points update root canvases before LayoutPass::Run, so rectangles marked by that step are
 * handled in the same pass.
 */
#include "platform/ui/Layout.h"

#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/World.h"
#include "platform/detail/WorldLoop.h"
#include "platform/detail/WorldServices.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiState.h"

namespace platform::detail {

// Creates the state on first use; null means only that there is no World.
UiState* UiIfAny() {
    World* w = World::Current();
    if (w == nullptr) return nullptr;
    auto& ui = w->services().ui;
    if (!ui) ui = std::make_shared<UiState>();
    return ui.get();
}

UiState& Ui() {
    UiState* ui = UiIfAny();
    if (ui == nullptr) throw std::logic_error("no platform World exists");
    return *ui;
}

void LayoutPass::LayoutTree(RectTransform* r, UiState* ui) {
    // Read before layoutSelf so that a marked group places its children even if its own rectangle
    // comes out unchanged.
    const bool wasDirty = r->dirty_;
    const bool changed = r->layoutSelf();
    if (ui != nullptr) ++ui->stats.rectsLaidOut;
    if (LayoutGroup* g = r->group_; g != nullptr && (changed || wasDirty)) {
        // Must precede the loop below: placeChild sets dirty_ on the children, which makes the
        // loop descend into them.
        g->PlaceChildren();
        if (ui != nullptr) ++ui->stats.groupsPlaced;
    }
    for (int i = 0; i < r->childCount(); ++i) {
        auto* c = dynamic_cast<RectTransform*>(r->GetChild(i));
        if (c == nullptr || c->destroyed()) continue;
        if (changed || c->dirty_) LayoutTree(c, ui);
    }
}

void LayoutPass::Run(UiState& ui) {
    // Group placement marks children only, so a few rounds empty the list for good.
    for (int round = 0; round < 4 && !ui.dirty.empty(); ++round) {
        ++ui.stats.passes;
        std::vector<std::shared_ptr<RectTransform>> list;
        // Swapping leaves ui.dirty empty, so rectangles marked during this round are collected for
        // the next one.
        list.swap(ui.dirty);
        for (const auto& r : list) {
            r->listed_ = false;
            // An earlier entry's tree may already have covered this rectangle.
            if (r->destroyed() || !r->dirty_) continue;
            // Starts at the outermost dirty ancestor, so that parents are computed before the
            // children that depend on them.
            RectTransform* top = r.get();
            for (Transform* t = r->parent(); t != nullptr; t = t->parent())
                if (auto* p = dynamic_cast<RectTransform*>(t); p != nullptr && p->dirty_) top = p;
            LayoutTree(top, &ui);
        }
    }
}

void TickUiLayout(World& world) {
    auto& ptr = world.services().ui;
    // A World whose UI was never used has no state, and none is created for it here.
    if (!ptr) return;
    UpdateRootCanvases(*ptr);
    LayoutPass::Run(*ptr);
}

}  // namespace platform::detail

namespace platform {

void UiLayout::Run() {
    detail::UiState& ui = detail::Ui();
    detail::UpdateRootCanvases(ui);
    detail::LayoutPass::Run(ui);
}

LayoutStats UiLayout::stats() { return detail::Ui().stats; }

size_t UiLayout::pendingCount() { return detail::Ui().dirty.size(); }

}  // namespace platform
