/*
 * Queues input events and, once per frame, turns them into the pointer, touch and text state that
 * the getters read. The Push functions only append to the queue in the current run's UiState, so
 * nothing changes until TickUiInput runs. That tick clears what belonged to the last frame, brings
 * the layout up to date and then takes the events in order. An event updates the state before the
 * event system and the gesture kit see it, so handlers that query Input find values matching the
 * event they were given.
 */
#include "platform/widgets/Input.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/RunContext.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/GestureKit.h"
#include "platform/widgets/UiState.h"
#include "platform/world/RectLayout.h"

namespace platform {

namespace {

detail::InputState& state() { return detail::Ui().input; }

void applyToState(detail::InputState& s, const InputEvent& e) {
    using Kind = InputEvent::Kind;
    // Out-of-range buttons fold onto the nearest valid one, so the array writes below stay in
    // bounds: 7 is recorded as 2.
    const int b = std::clamp(e.button, 0, 2);
    switch (e.kind) {
        case Kind::MouseMove:
            s.mousePosition = e.position;
            s.mousePresent = true;
            break;
        case Kind::MouseDown:
            s.mousePosition = e.position;
            s.mousePresent = true;
            s.buttons[b] = true;
            // Held and pressed are separate flags: a press and release in one frame leave buttons
            // false but both buttonsDown and buttonsUp true.
            s.buttonsDown[b] = true;
            break;
        case Kind::MouseUp:
            s.mousePosition = e.position;
            s.mousePresent = true;
            s.buttons[b] = false;
            s.buttonsUp[b] = true;
            break;
        case Kind::Scroll:
            // Scroll events add up over the frame: deltas of 1 and 2 read as 3.
            s.scrollDelta = s.scrollDelta + e.scrollDelta;
            break;
        case Kind::Touch: {
            auto it = std::find_if(s.touches.begin(), s.touches.end(), [&e](const Touch& t) { return t.fingerId == e.fingerId; });
            if (it == s.touches.end()) {
                if (e.phase != TouchPhase::Began) break;  // a touch that never began
                s.touches.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
                break;
            }
            // The delta is measured from the position before this event, so it must be updated
            // first. Moves from x 10 to 14 and then to 20 in one frame give a delta of 10.
            it->deltaPosition = it->deltaPosition + (e.position - it->position);
            it->position = e.position;
            // A touch that began this frame reports Began until the frame is over, unless it ended.
            if (!(it->phase == TouchPhase::Began && (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary)))
                it->phase = e.phase;
            break;
        }
        case Kind::Text:
            s.inputString += e.text;
            break;
        // Keys leave no state to poll; they only reach the receivers that TickUiInput calls.
        case Kind::Key:
            break;
    }
}

}  // namespace

void Input::Push(InputEvent event) { detail::Ui().queue.push_back(std::move(event)); }

// The kind stays at its default, MouseMove.
void Input::PushMouseMove(Vector2 position) {
    InputEvent e;
    e.position = position;
    Push(std::move(e));
}

void Input::PushMouseDown(Vector2 position, int button) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseDown;
    e.position = position;
    e.button = button;
    Push(std::move(e));
}

void Input::PushMouseUp(Vector2 position, int button) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseUp;
    e.position = position;
    e.button = button;
    Push(std::move(e));
}

void Input::PushScroll(Vector2 position, Vector2 delta) {
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.position = position;
    e.scrollDelta = delta;
    Push(std::move(e));
}

void Input::PushTouch(int fingerId, TouchPhase phase, Vector2 position) {
    // Negative pointer ids belong to the mouse buttons, so a negative finger would collide with
    // them.
    if (fingerId < 0) throw std::invalid_argument("Input::PushTouch: finger ids start at 0");
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.position = position;
    e.fingerId = fingerId;
    e.phase = phase;
    Push(std::move(e));
}

void Input::PushText(std::string text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = std::move(text);
    Push(std::move(e));
}

void Input::PushKey(InputKey key) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    Push(std::move(e));
}

size_t Input::queuedCount() { return detail::Ui().queue.size(); }

Vector2 Input::mousePosition() { return state().mousePosition; }
bool Input::mousePresent() { return state().mousePresent; }
// Unlike pushed events, queries do not fold the button: an index outside 0 to 2 simply reads as
// false.
bool Input::GetMouseButton(int button) { return button >= 0 && button < 3 && state().buttons[button]; }
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < 3 && state().buttonsDown[button]; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < 3 && state().buttonsUp[button]; }
Vector2 Input::mouseScrollDelta() { return state().scrollDelta; }
int Input::touchCount() { return static_cast<int>(state().touches.size()); }
// Refers to the live list, which the next tick edits in place; GetTouch hands out a copy instead.
const std::vector<Touch>& Input::touches() { return state().touches; }
const std::string& Input::inputString() { return state().inputString; }

Touch Input::GetTouch(int index) {
    const auto& t = state().touches;
    if (index < 0 || index >= static_cast<int>(t.size()))
        throw std::out_of_range("Input.GetTouch: index " + std::to_string(index) + " is out of range (" +
                                std::to_string(t.size()) + " touches)");
    return t[static_cast<size_t>(index)];
}

namespace detail {

// Rethrows the captured exception to learn its type, as an exception_ptr cannot be inspected
// directly. error must not be null, which std::rethrow_exception requires.
void LogListenerException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), "widget event listener");
    } catch (...) {
        Log::Exception("unknown exception", "widget event listener");
    }
}

void TickUiInput(World&) {
    RunContext* run = RunContext::Current();
    UiState* found = run != nullptr ? run->Find<UiState>() : nullptr;
    if (found == nullptr) return;
    UiState& ui = *found;
    InputState& s = ui.input;
    // What was true for the last frame only.
    for (int b = 0; b < 3; ++b) s.buttonsDown[b] = s.buttonsUp[b] = false;
    // These resets come before the early return below, so a frame without events still drops the
    // old scroll, text and ended touches.
    s.scrollDelta = {};
    s.inputString.clear();
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    // A finger that sends nothing this frame is thereby reported as Stationary with no movement;
    // its events below overwrite that.
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    EventSystem* es = EventSystem::current();
    if (ui.queue.empty() && es == nullptr) return;
    // Hits must see this frame's layout, including a changed screen.
    UpdateRootCanvases(ui);
    RectLayout::Run();
    std::deque<InputEvent> events;
    events.swap(ui.queue);  // events pushed by handlers wait for the next frame
    for (const InputEvent& e : events) {
        applyToState(s, e);
        // Looked up again for each event, since a handler may have changed or removed the current
        // system.
        if (EventSystem* current = EventSystem::current()) {
            try {
                current->Process(e);
            } catch (...) {
                // Logging here lets the remaining events of the frame be delivered after a handler
                // throws.
                LogCallbackException(current, "input", std::current_exception());
            }
        }
        GestureKit::Instance().Process(e);
    }
    // Runs after the events, and also in frames that had none, so time-dependent work can go on.
    if (EventSystem* current = EventSystem::current()) current->Tick();
}

}  // namespace detail
}  // namespace platform
