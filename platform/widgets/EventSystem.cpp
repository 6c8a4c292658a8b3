/*
 * Turns queued input into handler calls on game objects. Process maps mouse buttons and fingers to
 * per-pointer records, which press, move and release carry through a gesture; Tick adds long
 * presses, which depend on time and not on input. Targets come from a raycast over the canvases,
 * followed by a climb to the nearest ancestor that handles the event. Press, drag and long-press
 * targets are fixed at press time and kept until the gesture ends. Text and keys bypass the
 * raycast and go to the selected object.
 */
#include "platform/widgets/EventSystem.h"

#include <algorithm>

#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Graphic.h"
#include "platform/widgets/UiMath.h"
#include "platform/widgets/UiState.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"

namespace platform {

namespace {

// A component that implements H may still decline it at run time through OptionalPointerHandler;
// one without that interface accepts whatever it implements.
template <class H>
bool handles(const Component& c) {
    auto* optional = dynamic_cast<const OptionalPointerHandler*>(&c);
    return optional == nullptr || optional->HandlesPointerEvent(typeid(H));
}

// The first object at or above `from` with an active, enabled component implementing H.
template <class H>
GameObject* handlerObject(GameObject* from) {
    // Climbing lets a hit on a label reach the button around it. Objects whose handlers are
    // disabled or decline are passed over, so the event can reach one further up.
    for (GameObject* g = from; g != nullptr;) {
        for (const auto& c : g->components())
            if (dynamic_cast<H*>(c.get()) != nullptr && c->isActiveAndEnabled() && handles<H>(*c)) return g;
        Transform* p = g->transform().parent();
        g = p != nullptr ? p->gameObject() : nullptr;
    }
    return nullptr;
}

// Calls fn on every active, enabled component of go implementing H.
template <class H, class F>
void execute(GameObject* go, F&& fn) {
    // An earlier handler may have destroyed the target. Activity is also tested again for each
    // component right before its call, so one handler can disable the next.
    if (!IsAlive(go)) return;
    const auto components = go->components();  // handlers may add or remove components
    for (const auto& c : components)
        if (auto* h = dynamic_cast<H*>(c.get()); h != nullptr && c->isActiveAndEnabled() && handles<H>(*c)) fn(*h);
}

Ref<GameObject> ref(GameObject* go) { return detail::RefOf(go); }

// Visits graphics in drawing order, parents before children and earlier siblings before later
// ones, so the last hit collected lies on top.
void collect(GameObject* go, Canvas* sorting, Vector2 point, Camera* camera, std::vector<std::pair<int, RaycastResult>>& out,
             int& order) {
    if (!go->activeInHierarchy()) return;
    // RaycastAll starts a separate walk from such a canvas; descending here as well would report
    // its graphics twice and at the wrong height.
    if (auto* c = go->GetComponent<Canvas>(); c != nullptr && c != sorting && c->isActiveAndEnabled() && c->overrideSorting)
        return;  // sorts on its own
    for (const auto& comp : go->components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (g == nullptr) continue;
        ++order;
        if (g->Raycast(point, camera)) out.push_back({order, {g, go, sorting, camera}});
    }
    Transform& t = go->transform();
    for (int i = 0; i < t.childCount(); ++i) collect(t.GetChild(i)->gameObject(), sorting, point, camera, out, order);
}

}  // namespace

std::shared_ptr<Component> EventSystem::Clone() const {
    // Built fresh instead of copied, so that a clone shares neither the pointers in progress nor
    // the selection.
    auto e = std::make_shared<EventSystem>();
    e->pixelDragThreshold = pixelDragThreshold;
    e->longPressDuration = longPressDuration;
    return e;
}

EventSystem* EventSystem::current() {
    detail::UiState* ui = detail::UiIfAny();
    // The earliest enabled system is current; when it is disabled the next one takes over.
    return ui != nullptr && !ui->eventSystems.empty() ? ui->eventSystems.front() : nullptr;
}

void EventSystem::OnEnable() { detail::Ui().eventSystems.push_back(this); }

void EventSystem::OnDisable() {
    for (auto& [id, p] : pointers_) {
        // Ends gestures in progress as canceled, so handlers get their OnPointerUp, OnEndDrag and
        // OnPointerExit but no click.
        if (p.pressed) release(p, p.position, true);
        hover(p, nullptr);
    }
    std::erase(detail::Ui().eventSystems, this);
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) {
    std::vector<RaycastResult> results;
    detail::UiState* ui = detail::UiIfAny();
    if (ui == nullptr) return results;
    std::vector<Canvas*> sorting;
    // Starts from canvases that decide their own order; the others are reached by the walk from
    // the canvas they sort with.
    for (Canvas* c : ui->canvases)
        if (c->sortingCanvas() == c && c->gameObject() != nullptr && c->gameObject()->activeInHierarchy()) sorting.push_back(c);
    std::stable_sort(sorting.begin(), sorting.end(), [](Canvas* a, Canvas* b) { return Canvas::DrawsAbove(*a, *b); });
    std::vector<std::pair<int, RaycastResult>> hits;
    for (Canvas* c : sorting) {
        hits.clear();
        // The count restarts for each canvas because canvases are already sorted topmost first;
        // hits are then appended in reverse to keep that order within a canvas.
        int order = 0;
        collect(c->gameObject(), c, point, c->eventCamera(), hits, order);
        // Later in drawing order lies on top.
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) results.push_back(it->second);
    }
    return results;
}

RaycastResult EventSystem::RaycastTop(Vector2 point) {
    std::vector<RaycastResult> all = RaycastAll(point);
    return all.empty() ? RaycastResult{} : all.front();
}

bool EventSystem::IsPointerOverUI(Vector2 point) { return RaycastTop(point).gameObject != nullptr; }

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Id -1, the left mouse button, also answers for touches: ids of 0 and above are fingers, and
    // one pressed over a widget is enough.
    if (pointerId == -1)
        for (const auto& [id, p] : pointers_)
            if (id >= 0 && p.pressed && p.pointerCurrentRaycast) return true;
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && static_cast<bool>(it->second.pointerCurrentRaycast);
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

PointerEventData& EventSystem::pointerState(int id) {
    PointerEventData& p = pointers_[id];
    p.pointerId = id;
    return p;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (go == selected_.get()) return;
    Ref<GameObject> old = selected_;
    // The new selection is stored before either callback, so a handler that reads it sees the new
    // object. Passing null clears the selection.
    selected_ = ref(go);
    execute<SelectHandler>(old.get(), [](SelectHandler& h) { h.OnDeselect(); });
    execute<SelectHandler>(go, [](SelectHandler& h) { h.OnSelect(); });
}

void EventSystem::hover(PointerEventData& p, GameObject* hit) {
    GameObject* target = hit != nullptr ? handlerObject<HoverHandler>(hit) : nullptr;
    // The comparison is between handlers and not raw hits, so moving from a button's label to its
    // icon sends neither exit nor enter.
    if (target == p.pointerEnter.get()) return;
    Ref<GameObject> old = p.pointerEnter;
    p.pointerEnter = ref(target);
    execute<HoverHandler>(old.get(), [&p](HoverHandler& h) { h.OnPointerExit(p); });
    execute<HoverHandler>(target, [&p](HoverHandler& h) { h.OnPointerEnter(p); });
}

void EventSystem::press(PointerEventData& p, Vector2 position) {
    // A second press without a release in between cancels the first, so its handlers are not left
    // pressed.
    if (p.pressed) release(p, p.position, true);
    const RaycastResult hit = RaycastTop(position);
    p.position = p.pressPosition = position;
    p.delta = {};
    p.pressTime = Time::unscaledTime();
    p.pressed = true;
    p.dragging = false;
    p.longPressed = false;
    p.eligibleForClick = true;
    p.pointerCurrentRaycast = ref(hit.gameObject);
    p.rawPointerPress = ref(hit.gameObject);
    p.pressEventCamera = p.currentEventCamera = detail::RefOf(hit.camera);
    hover(p, hit.gameObject);

    GameObject* selectable = hit.gameObject != nullptr ? handlerObject<SelectHandler>(hit.gameObject) : nullptr;
    // Pressing where nothing is selectable passes null and so deselects the current object.
    SetSelectedGameObject(selectable);

    GameObject* pressTarget = handlerObject<PressHandler>(hit.gameObject);
    if (pressTarget != nullptr) execute<PressHandler>(pressTarget, [&p](PressHandler& h) { h.OnPointerDown(p); });
    else pressTarget = handlerObject<ClickHandler>(hit.gameObject);
    p.pointerPress = ref(pressTarget);
    // Found independently of the press target, so a button inside a draggable area can take the
    // press while the area takes the drag.
    p.pointerDrag = ref(handlerObject<DragHandler>(hit.gameObject));
    p.pointerLongPress = ref(handlerObject<LongPressHandler>(hit.gameObject));
    execute<DragHandler>(p.pointerDrag.get(), [&p](DragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::move(PointerEventData& p, Vector2 position) {
    p.delta = position - p.position;
    p.position = position;
    // An unpressed pointer just hovers. During a press the raycast is not repeated here, so hover
    // stays where the press began.
    if (!p.pressed) {
        const RaycastResult hit = RaycastTop(position);
        p.pointerCurrentRaycast = ref(hit.gameObject);
        p.currentEventCamera = detail::RefOf(hit.camera);
        hover(p, hit.gameObject);
        return;
    }
    if (p.delta == Vector2{}) return;
    // Measured from the press position, so slow movement adds up. With a threshold of 10, a press
    // at (100, 100) becomes a drag at (106, 108), since 6 and 8 give a length of 10.
    const bool pastThreshold = detail::Length(position - p.pressPosition) >= pixelDragThreshold;
    if (pastThreshold) p.pointerLongPress = nullptr;
    if (p.pointerDrag && !p.dragging && pastThreshold) {
        p.dragging = true;
        p.eligibleForClick = false;
        execute<DragHandler>(p.pointerDrag.get(), [&p](DragHandler& h) { h.OnBeginDrag(p); });
        // When the drag belongs to another object, the pressed one is released now and forgotten,
        // so release does not send it a second OnPointerUp. If both are the same object, it stays
        // pressed until the end.
        if (p.pointerPress && p.pointerPress.get() != p.pointerDrag.get()) {
            execute<PressHandler>(p.pointerPress.get(), [&p](PressHandler& h) { h.OnPointerUp(p); });
            p.eligibleForClick = false;
            p.pointerPress = nullptr;
        }
    }
    // The move that begins a drag also delivers its first OnDrag.
    if (p.dragging) execute<DragHandler>(p.pointerDrag.get(), [&p](DragHandler& h) { h.OnDrag(p); });
}

void EventSystem::release(PointerEventData& p, Vector2 position, bool canceled) {
    if (!p.pressed) return;
    // Delivers the last stretch of movement first, so a drag ends at the true position. This can
    // itself pass the threshold and thereby rule out a click.
    if (!canceled && !(position == p.position)) move(p, position);
    const RaycastResult hit = canceled ? RaycastResult{} : RaycastTop(position);
    p.pointerCurrentRaycast = ref(hit.gameObject);
    // Cleared before handlers run, so a nested release of this pointer returns at once.
    p.pressed = false;
    Ref<GameObject> pressTarget = p.pointerPress;
    execute<PressHandler>(pressTarget.get(), [&p](PressHandler& h) { h.OnPointerUp(p); });
    // A click needs the pointer to come up over the same object that took the press, with no drag
    // or long press between. If a child took the press and the nearest click handler is its
    // parent, the two differ and no click is sent.
    if (!canceled && pressTarget && p.eligibleForClick && !p.longPressed &&
        handlerObject<ClickHandler>(hit.gameObject) == pressTarget.get())
        execute<ClickHandler>(pressTarget.get(), [&p](ClickHandler& h) { h.OnPointerClick(p); });
    // The drag ends after OnPointerUp and any click, while pointerDrag is still set; the targets
    // are cleared last.
    if (p.dragging) execute<DragHandler>(p.pointerDrag.get(), [&p](DragHandler& h) { h.OnEndDrag(p); });
    p.dragging = false;
    p.eligibleForClick = false;
    p.pointerPress = p.pointerDrag = p.pointerLongPress = p.rawPointerPress = nullptr;
}

void EventSystem::Process(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::MouseMove:
            // Buttons 0 to 2 use pointer ids -1 to -3, and each held button follows the mouse as
            // its own gesture.
            for (int b = 0; b < 3; ++b)
                if (auto it = pointers_.find(-1 - b); it != pointers_.end() && it->second.pressed) move(it->second, e.position);
            // With the left button up, pointer -1 also carries the hover. The condition keeps it
            // from being moved twice for one event when the button is down.
            if (auto it = pointers_.find(-1); it == pointers_.end() || !it->second.pressed) move(pointerState(-1), e.position);
            break;
        // Clamping folds unknown buttons onto the nearest known one: 5 becomes 2, pointer -3.
        case Kind::MouseDown: press(pointerState(-1 - std::clamp(e.button, 0, 2)), e.position); break;
        case Kind::MouseUp: release(pointerState(-1 - std::clamp(e.button, 0, 2)), e.position, false); break;
        case Kind::Scroll: {
            PointerEventData& p = pointerState(-1);
            const RaycastResult hit = RaycastTop(e.position);
            p.position = e.position;
            p.scrollDelta = e.scrollDelta;
            p.currentEventCamera = detail::RefOf(hit.camera);
            execute<ScrollHandler>(handlerObject<ScrollHandler>(hit.gameObject), [&p](ScrollHandler& h) { h.OnScroll(p); });
            // Reset so that later events sharing this pointer's data do not show an old scroll
            // amount.
            p.scrollDelta = {};
            break;
        }
        case Kind::Touch: {
            PointerEventData& p = pointerState(e.fingerId);
            switch (e.phase) {
                case TouchPhase::Began: press(p, e.position); break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary: move(p, e.position); break;
                case TouchPhase::Ended:
                    release(p, e.position, false);
                    // A lifted finger is no longer over anything, whereas a released mouse button
                    // leaves the hover in place.
                    hover(p, nullptr);
                    break;
                case TouchPhase::Canceled:
                    release(p, e.position, true);
                    hover(p, nullptr);
                    break;
            }
            break;
        }
        case Kind::Text:
            execute<TextInputHandler>(selected_.get(), [&e](TextInputHandler& h) { h.OnTextInput(e.text); });
            break;
        case Kind::Key:
            execute<TextInputHandler>(selected_.get(), [&e](TextInputHandler& h) { h.OnKey(static_cast<int>(e.key)); });
            break;
    }
}

// A finger held still may produce no input, so long presses are found by polling here. The clock
// must be the one press uses for pressTime.
void EventSystem::Tick() {
    const double now = Time::unscaledTime();
    for (auto& entry : pointers_) {
        auto& p = entry.second;  // a named reference, not a structured binding: clang 14 cannot capture those
        if (!p.pressed || p.dragging || p.longPressed || !p.pointerLongPress) continue;
        // The small tolerance lets a hold of exactly longPressDuration count despite rounding in
        // the subtraction.
        if (now - p.pressTime + 1e-9 < longPressDuration) continue;
        // Set before the handlers run; it limits a press to one long press and makes release
        // withhold the click.
        p.longPressed = true;
        execute<LongPressHandler>(p.pointerLongPress.get(), [&p](LongPressHandler& h) { h.OnLongPress(p); });
    }
}

}  // namespace platform
