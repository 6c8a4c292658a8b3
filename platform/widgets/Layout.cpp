/*
 * Runs the layout pass and gives access to the run's UiState. Root canvases are updated before
 * RectLayout runs, so the rectangles under them are laid out against the current screen.
 */
#include "platform/widgets/Layout.h"

#include "platform/core/RunContext.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/UiState.h"

namespace platform::detail {

// Returns null when no run is current, where Ui treats that as misuse.
UiState* UiIfAny() {
    RunContext* run = RunContext::Current();
    return run != nullptr ? &run->Slot<UiState>() : nullptr;
}

UiState& Ui() { return RunContext::Get().Slot<UiState>(); }

void TickUiLayout(World&) {
    RunContext* run = RunContext::Current();
    if (run == nullptr) return;
    if (UiState* ui = run->Find<UiState>()) UpdateRootCanvases(*ui);
    RectLayout::Run();
}

}  // namespace platform::detail

namespace platform {

void UiLayout::Run() {
    detail::UpdateRootCanvases(detail::Ui());
    RectLayout::Run();
}

LayoutStats UiLayout::stats() {
    RunContext::Get();  // no World: misuse, as for the other accessors
    return RectLayout::stats();
}

size_t UiLayout::pendingCount() {
    RunContext::Get();
    return RectLayout::pendingCount();
}

}  // namespace platform
