#pragma once
// Internal to the platform layer: the user-interface state one World owns (the layout's dirty
// list, the enabled canvases, cameras and event systems, the input queue and state).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"

namespace platform {
class RectTransform;
class Canvas;
class Camera;
class EventSystem;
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
    std::vector<std::shared_ptr<RectTransform>> dirty;
    std::vector<Canvas*> canvases;  // enabled, in the order they were enabled
    std::vector<Camera*> cameras;
    std::vector<EventSystem*> eventSystems;
    std::deque<InputEvent> queue;
    InputState input;
    LayoutStats stats;
    uint64_t enableCounter = 0;
};

// The current World's state, made on first use; nullptr when no World exists.
UiState* UiIfAny();
// The same; throws std::logic_error without a World.
UiState& Ui();

struct LayoutPass {
    // Lays out r's subtree where needed (r itself always). ui may be null (no World).
    static void LayoutTree(RectTransform* r, UiState* ui);
    // The dirty list, topmost first.
    static void Run(UiState& ui);
};

}  // namespace platform::detail
