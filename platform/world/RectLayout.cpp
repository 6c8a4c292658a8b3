/*
 * Brings marked rects up to date, parents before children. Run takes the list of dirty rects from
 * the current run's state, climbs from each to its topmost dirty ancestor and lays out the tree
 * from there. The counters in that state feed stats().
 */
#include "platform/world/RectLayout.h"

#include "platform/core/RunContext.h"
#include "platform/world/RectTransform.h"
#include "platform/world/detail/RectLayoutState.h"

namespace platform::detail {

// Slot answers a reference, so the result is null only when there is no current run.
RectLayoutState* RectLayoutIfAny() {
    RunContext* run = RunContext::Current();
    return run != nullptr ? &run->Slot<RectLayoutState>() : nullptr;
}

void LayoutPass::LayoutTree(RectTransform* r, RectLayoutState* state) {
    // Read before layoutSelf() runs, so the placer still works for a rect that was marked but
    // whose own layout did not change.
    const bool wasDirty = r->dirty_;
    const bool changed = r->layoutSelf();
    if (state != nullptr) ++state->stats.rectsLaidOut;
    if (ChildPlacer* g = r->placer_; g != nullptr && (changed || wasDirty)) {
        g->PlaceChildren();
        if (state != nullptr) ++state->stats.groupsPlaced;
    }
    for (int i = 0; i < r->childCount(); ++i) {
        auto* c = dynamic_cast<RectTransform*>(r->GetChild(i));
        if (c == nullptr || c->destroyed()) continue;
        if (changed || c->dirty_) LayoutTree(c, state);
    }
}

void LayoutPass::Run(RectLayoutState& state) {
    // Group placement marks children only, so a few rounds empty the list for good.
    for (int round = 0; round < 4 && !state.dirty.empty(); ++round) {
        ++state.stats.passes;
        std::vector<std::shared_ptr<RectTransform>> list;
        // Swapping leaves the state's list empty, so rects marked during this round are collected
        // for the next one.
        list.swap(state.dirty);
        for (const auto& r : list) {
            r->listed_ = false;
            // A rect already laid out through an earlier entry's tree is no longer dirty and is
            // skipped.
            if (r->destroyed() || !r->dirty_) continue;
            RectTransform* top = r.get();
            // Climbs to the very top, past clean ancestors: with a dirty grandparent above a clean
            // parent, top is the grandparent.
            for (Transform* t = r->parent(); t != nullptr; t = t->parent())
                if (auto* p = dynamic_cast<RectTransform*>(t); p != nullptr && p->dirty_) top = p;
            LayoutTree(top, &state);
        }
    }
}

}  // namespace platform::detail

namespace platform {

void RectLayout::Run() {
    // Nothing was ever marked in this run when there is no state yet.
    RunContext* run = RunContext::Current();
    if (detail::RectLayoutState* state = run != nullptr ? run->Find<detail::RectLayoutState>() : nullptr)
        if (!state->dirty.empty()) detail::LayoutPass::Run(*state);
}

LayoutStats RectLayout::stats() {
    detail::RectLayoutState* state = detail::RectLayoutIfAny();
    return state != nullptr ? state->stats : LayoutStats{};
}

size_t RectLayout::StateSlot() { return RunContext::SlotIdOf<detail::RectLayoutState>(); }

size_t RectLayout::pendingCount() {
    RunContext* run = RunContext::Current();
    const detail::RectLayoutState* state = run != nullptr ? run->Find<detail::RectLayoutState>() : nullptr;
    return state != nullptr ? state->dirty.size() : 0;
}

}  // namespace platform
