#pragma once
// Pointer, touch and text input. Every source (tests, scripts, later the window) pushes events into
// the World's input queue; at the input phase of the next frame the queue is drained in order: each
// event updates the input state below and goes to the current event system (EventSystem.h), so a
// press and a release pushed before the same frame are both delivered, in order.
//
// Pointer ids: the mouse buttons are -1 (left), -2 (right), -3 (middle); a touch is its finger id
// (0 and up). Positions are screen pixels, origin at the lower-left corner.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// Keys the text input needs.
enum class InputKey : int { Submit = 0, Backspace = 1, Cancel = 2 };

struct InputEvent {
    enum class Kind : int { MouseMove, MouseDown, MouseUp, Scroll, Touch, Text, Key };
    Kind kind = Kind::MouseMove;
    Vector2 position;      // screen pixels
    int button = 0;        // mouse: 0 left, 1 right, 2 middle
    int fingerId = 0;      // touch
    TouchPhase phase = TouchPhase::Began;
    Vector2 scrollDelta;   // Scroll
    std::string text;      // Text (UTF-8)
    InputKey key = InputKey::Submit;
};

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // ---- the queue (main thread) ----
    static void Push(InputEvent event);
    static void PushMouseMove(Vector2 position);
    static void PushMouseDown(Vector2 position, int button = 0);
    static void PushMouseUp(Vector2 position, int button = 0);
    static void PushScroll(Vector2 position, Vector2 delta);
    static void PushTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void PushText(std::string text);
    static void PushKey(InputKey key);
    // Events waiting for the next frame.
    static size_t queuedCount();

    // ---- the state after this frame's events ----
    static Vector2 mousePosition();
    static bool mousePresent();  // a mouse event was ever seen
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // pressed during this frame
    static bool GetMouseButtonUp(int button);    // released during this frame
    static Vector2 mouseScrollDelta();
    static int touchCount();
    // The touches that are down or ended this frame, by order of their first touch; an index out
    // of range throws std::out_of_range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }
    // Text typed during this frame.
    static const std::string& inputString();
};

}  // namespace platform
