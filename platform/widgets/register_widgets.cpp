#include "platform/widgets/register_widgets.h"

#include "platform/core/RunContext.h"

#include "platform/widgets/TemplateFields.h"
#include "platform/widgets/UiState.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FrameStage.h"
#include "platform/world/RectLayout.h"

namespace platform {

void RegisterWidgetKinds() {
    for (auto& [name, factory, setter] : detail::UiComponentKinds())
        ComponentRegistry::Register(std::move(name), std::move(factory), std::move(setter));
    // The queued pointer, touch and text events reach the UI first, before the work other threads
    // handed over; the layout comes last, so what is drawn after the frame is laid out without the
    // objects destroyed in it.
    FrameStages::Register({
        .name = "Input",
        .order = 100,
        .run = &detail::TickUiInput,
        .needs = RunContext::SlotIdOf<detail::UiState>(),
    });
    // After the scripts and tweens of the frame, so that what they changed shows in this frame.
    FrameStages::Register({
        .name = "Selectables",
        .order = frame_order::kEndOfFrame + 50,
        .run = &detail::TickSelectables,
        .needs = RunContext::SlotIdOf<detail::UiState>(),
        .due = &detail::SelectablesDue,
    });
    FrameStages::Register({
        .name = "Layout",
        .order = 900,
        .run = &detail::TickUiLayout,
        .needs = RectLayout::StateSlot(),
    });
}

}  // namespace platform
