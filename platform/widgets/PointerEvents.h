#pragma once
// The pointer events the event system delivers, and the interfaces a component implements to
// receive them. A hit goes to the topmost raycast-target graphic; each kind of event then goes to
// the first active, enabled component on that object or above it that implements the interface.
#include <string>
#include <typeinfo>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

class Camera;
class GameObject;  // platform/world/GameObject.h

struct PointerEventData {
    int pointerId = -1;          // mouse buttons -1, -2, -3; touches: the finger id
    Vector2 position;            // screen pixels
    Vector2 delta;               // since the previous event of this pointer
    Vector2 pressPosition;
    Vector2 scrollDelta;
    double pressTime = 0;        // unscaled time of the press
    bool dragging = false;
    bool eligibleForClick = false;
    bool longPressed = false;
    bool pressed = false;
    Ref<GameObject> pointerCurrentRaycast;  // the object hit by the latest press, release or move
    Ref<GameObject> pointerEnter;           // the hover receiver under the pointer
    Ref<GameObject> pointerPress;           // receiver of release and click
    Ref<GameObject> rawPointerPress;        // the object hit at the press
    Ref<GameObject> pointerDrag;            // receiver of the drag events
    Ref<GameObject> pointerLongPress;       // receiver of the long press
    Ref<Camera> pressEventCamera;           // null: an overlay canvas
    Ref<Camera> currentEventCamera;
};

struct PressHandler {
    virtual ~PressHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
    virtual void OnPointerUp(PointerEventData& data) {}
};

struct ClickHandler {
    virtual ~ClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

struct DragHandler {
    virtual ~DragHandler() = default;
    // At the press, before any movement.
    virtual void OnInitializePotentialDrag(PointerEventData& data) {}
    virtual void OnBeginDrag(PointerEventData& data) {}
    virtual void OnDrag(PointerEventData& data) = 0;
    virtual void OnEndDrag(PointerEventData& data) {}
};

struct LongPressHandler {
    virtual ~LongPressHandler() = default;
    virtual void OnLongPress(PointerEventData& data) = 0;
};

struct ScrollHandler {
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

struct HoverHandler {
    virtual ~HoverHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

// Selection: the event system's selected object (set by a press) receives text and key input.
struct SelectHandler {
    virtual ~SelectHandler() = default;
    virtual void OnSelect() = 0;
    virtual void OnDeselect() = 0;
};

struct TextInputHandler {
    virtual ~TextInputHandler() = default;
    virtual void OnTextInput(const std::string& text) = 0;
    virtual void OnKey(int key) = 0;  // an InputKey
};

// A component implementing several handler interfaces may decline some of them at run time (a
// script component answers only for the functions its script table has): the event system then
// passes over it as if it did not implement that interface. `handler` is typeid of the interface.
struct OptionalPointerHandler {
    virtual ~OptionalPointerHandler() = default;
    virtual bool HandlesPointerEvent(const std::type_info& handler) const = 0;
};

}  // namespace platform
