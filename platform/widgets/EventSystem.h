#pragma once
// The UI input dispatcher (the event system object). It takes the pointer events of the input
// queue (Input.h) at the input phase of each frame, hit-tests the graphics of all canvases top
// first (Canvas.h for the order of canvases; inside a canvas later siblings and children lie above
// earlier ones) and delivers (PointerEvents.h):
//   press    OnPointerDown to the press receiver (else the press goes to the click receiver);
//            OnInitializePotentialDrag to the drag receiver; the selection moves to the first
//            object with a SelectHandler at or above the hit (none: nothing is selected);
//   move     once the pointer is pixelDragThreshold pixels from the press: OnBeginDrag, then
//            OnDrag on every move; a dragged pointer does not click, and a drag receiver other
//            than the press receiver takes the pointer over (the press receiver gets OnPointerUp);
//   held     longPressDuration seconds (unscaled) without moving past the threshold and without a
//            drag: OnLongPress; a long-pressed pointer does not click;
//   release  OnPointerUp, then OnPointerClick when the release hits the press receiver's object
//            (or below it), then OnEndDrag;
//   cancel   (touch canceled, or the event system disabled) OnPointerUp and OnEndDrag, no click.
// Hover (mouse) and touches raise OnPointerEnter/OnPointerExit. Text and keys go to the selected
// object's TextInputHandler. Only one event system works at a time: the first one enabled.
#include <map>
#include <vector>

#include "platform/widgets/Input.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"

namespace platform {

class Canvas;
class Graphic;

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;
    Camera* camera = nullptr;  // nullptr: overlay
};

class EventSystem : public Behaviour {
public:
    std::string_view typeName() const override { return "EventSystem"; }
    std::shared_ptr<Component> Clone() const override;

    float pixelDragThreshold = 10;
    float longPressDuration = 0.5f;

    // The working event system (the first enabled one); nullptr when none.
    static EventSystem* current();

    // Every raycast-target graphic under the screen point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    // The topmost hit, or an empty result.
    static RaycastResult RaycastTop(Vector2 screenPoint);
    // True when a raycast-target graphic lies under the screen point.
    static bool IsPointerOverUI(Vector2 screenPoint);
    // True when the pointer (mouse: -1, or a finger id; -1 also answers for any touch that is
    // down) was last seen over a raycast-target graphic.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);

    // What the frame does with each queued event, and once per frame for long presses.
    void Process(const InputEvent& event);
    void Tick();
    // A pointer's state, or nullptr when it was never seen.
    const PointerEventData* pointer(int pointerId) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void press(PointerEventData& p, Vector2 position);
    void move(PointerEventData& p, Vector2 position);
    void release(PointerEventData& p, Vector2 position, bool canceled);
    void hover(PointerEventData& p, GameObject* hit);
    PointerEventData& pointerState(int id);

    std::map<int, PointerEventData> pointers_;
    Ref<GameObject> selected_;
};

}  // namespace platform
