#pragma once
// Internal to platform/widgets: the user-interface state of one run (the enabled canvases, cameras
// and event systems, the input queue and state), kept in the run's RunContext.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/widgets/Input.h"
#include "platform/widgets/Layout.h"

namespace platform {
class RectTransform;
class Canvas;
class Camera;
class EventSystem;
class Selectable;
class World;
}  // namespace platform

namespace platform::detail {

struct InputState {
    Vector2 mousePosition;
    bool mousePresent = false;
    bool buttons[3] = {false, false, false};
    bool buttonsDown[3] = {false, false, false};
    bool buttonsUp[3] = {false, false, false};
    Vector2 scrollDelta;
    std::vector<Touch> touches;
    std::string inputString;
};

struct UiState {
    std::vector<Canvas*> canvases;  // enabled, in the order they were enabled
    std::vector<Camera*> cameras;
    std::vector<EventSystem*> eventSystems;
    std::vector<Selectable*> selectables;  // enabled ones, each showing its state
    std::deque<InputEvent> queue;
    InputState input;
    uint64_t enableCounter = 0;
};

// The current World's state, made on first use; nullptr when no World exists.
UiState* UiIfAny();
// The same; throws std::logic_error without a World.
UiState& Ui();

// The input stage: the queued input events go to the event system and the gesture kit.
void TickUiInput(World& world);
// The selectables stage: every enabled selectable shows its current state.
void TickSelectables(World& world);
// Whether any selectable is enabled.
bool SelectablesDue(World& world);
// The layout stage: root canvases follow the screen, then the layout of what changed.
void TickUiLayout(World& world);

}  // namespace platform::detail
