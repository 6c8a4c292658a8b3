// The event system: hit order across canvases and siblings, press/drag/release/click/long-press
// delivery with the drag threshold, touches by finger id, cameras, and the pointer-over-UI test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/Selectable.h"

namespace platform {
namespace {

using testing::Box;
using testing::UiWorld;

// Records every pointer event it receives, with the object it sits on.
class Probe : public Behaviour, public PressHandler, public ClickHandler, public DragHandler, public LongPressHandler {
public:
    std::string_view typeName() const override { return "Probe"; }
    // Callbacks append in the order they arrive, so comparing the whole list also catches extra or
    // misplaced events. Tests clear it between gestures.
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
    void OnLongPress(PointerEventData&) override { log.push_back("long"); }
};

// A raycast-target image box at a position from the parent's centre.
std::shared_ptr<GameObject> Target(GameObject& parent, const std::string& name, Vector2 center, Vector2 size = {100, 100}) {
    auto go = Box(parent, name, center, size);
    // The Image carries the raycastTarget flag that makes the box something a pointer can hit.
    go->AddComponent<Image>();
    return go;
}

// The overlay canvas's centre is the screen's centre (500, 400).
constexpr Vector2 kCenter{500, 400};

// A miss becomes "-", which no object here is called, so hits and misses compare as plain strings.
std::string TopName(Vector2 p) {
    const RaycastResult hit = EventSystem::RaycastTop(p);
    return hit.gameObject ? hit.gameObject->name() : "-";
}

TEST(EventSystem, HitsFollowCanvasOrderThenDrawingOrder) {
    UiWorld ui;
    auto low = ui.Canvas("Low", 0);
    auto high = ui.Canvas("High", 5);
    // Along x from the centre, A covers -50 to 50, B -10 to 90, AInner -40 to -20 and Over 50 to
    // 150. The probes at 20, -30 and 70 therefore each fall on exactly two overlapping boxes.
    auto a = Target(*low, "A", {0, 0});
    auto b = Target(*low, "B", {40, 0});        // later sibling, overlaps A
    auto inner = Target(*a, "AInner", {-30, 0}, {20, 20});
    auto over = Target(*high, "Over", {100, 0});  // higher canvas, overlaps B
    ui.Frames();

    EXPECT_EQ(TopName(kCenter + Vector2{20, 0}), "B") << "a later sibling lies above";
    EXPECT_EQ(TopName(kCenter + Vector2{-30, 0}), "AInner") << "children lie above their parent";
    EXPECT_EQ(TopName(kCenter + Vector2{70, 0}), "Over") << "a higher sorting order wins over creation order";
    std::vector<std::string> all;
    // The full list runs from front to back. A is absent because it ends at x 50.
    for (const auto& r : EventSystem::RaycastAll(kCenter + Vector2{70, 0})) all.push_back(r.gameObject->name());
    EXPECT_EQ(all, (std::vector<std::string>{"Over", "B"}));

    // From here on the hierarchy changes without a frame in between, so the raycast has to work
    // from the current state.
    b->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(TopName(kCenter + Vector2{20, 0}), "A") << "not a raycast target";
    b->GetComponent<Image>()->raycastTarget = true;
    b->AddComponent<GroupAlpha>()->blocksRaycasts = false;
    EXPECT_EQ(TopName(kCenter + Vector2{20, 0}), "A") << "a group that lets hits through";

    // A mask clips what lies below it; a nested canvas sorting on its own goes below.
    a->AddComponent<RectMask>();
    // Outside spans y 20 to 60 while A's mask ends at 50, so 45 hits it and 55 does not. B also
    // covers the point at 45 but is still letting hits through.
    auto outside = Target(*a, "Outside", {0, 40}, {40, 40});
    EXPECT_EQ(TopName(kCenter + Vector2{0, 55}), "-") << "the part outside A's mask";
    EXPECT_EQ(TopName(kCenter + Vector2{0, 45}), "Outside");
    auto* sub = over->AddComponent<Canvas>();
    sub->overrideSorting = true;
    // An order of -1 puts Over beneath Low's 0, although its parent canvas High sorts at 5. B must
    // block again before the difference shows.
    sub->sortingOrder = -1;
    EXPECT_EQ(TopName(kCenter + Vector2{70, 0}), "Over") << "B lets hits through";
    b->GetComponent<GroupAlpha>()->blocksRaycasts = true;
    EXPECT_EQ(TopName(kCenter + Vector2{70, 0}), "B") << "Over now sorts below Low";
}

// Shared fixture: one canvas with one button that counts its clicks. Members are initialised in
// declaration order and each needs the ones above it, so the world must stay first. The listener
// captures this, so a fixture must not be copied or moved.
struct Clicks {
    UiWorld ui;
    std::shared_ptr<GameObject> canvas = ui.Canvas();
    std::shared_ptr<GameObject> go = Target(*canvas, "Button", {0, 0});
    Button* button = go->AddComponent<Button>();
    int clicks = 0;
    Clicks() {
        button->onClick.AddListener([this] { ++clicks; });
        ui.Frames();
    }
    // Both events are queued before any frame runs, so press and release are handled together
    // rather than as a held button.
    void Tap(Vector2 down, Vector2 up) {
        Input::PushMouseDown(down);
        Input::PushMouseUp(up);
        ui.Frames();
    }
};

TEST(EventSystem, AClickNeedsPressAndReleaseOnAnInteractableButton) {
    Clicks t;
    // The release is about 7 px from the press, still inside the button, which reaches 50 px from
    // its centre.
    t.Tap(kCenter, kCenter + Vector2{5, 5});
    EXPECT_EQ(t.clicks, 1);
    t.Tap(kCenter, kCenter + Vector2{200, 0});
    EXPECT_EQ(t.clicks, 1) << "released outside";
    t.Tap(kCenter + Vector2{200, 0}, kCenter);
    EXPECT_EQ(t.clicks, 1) << "pressed outside";
    t.button->interactable = false;
    t.Tap(kCenter, kCenter);
    EXPECT_EQ(t.clicks, 1);
    t.button->interactable = true;
    // The group sits on the canvas, not the button, so the button's own flag stays true and the
    // refusal has to come from an ancestor.
    auto* group = t.canvas->AddComponent<GroupAlpha>();
    group->interactable = false;
    t.Tap(kCenter, kCenter);
    EXPECT_EQ(t.clicks, 1) << "a group above switches interaction off";
    group->interactable = true;
    // Press and release pushed in different frames click as well.
    Input::PushMouseDown(kCenter);
    t.ui.Frames(3);
    Input::PushMouseUp(kCenter);
    t.ui.Frames();
    EXPECT_EQ(t.clicks, 2);
}

TEST(EventSystem, TheDragThresholdDecidesBetweenClickAndDrag) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Target(*canvas, "Probe", {0, 0}, {400, 400});
    auto* probe = go->AddComponent<Probe>();
    ui.Frames();

    Input::PushMouseDown(kCenter);
    // The move stays below the threshold, so nothing is logged for it and the release still counts
    // as a click.
    Input::PushMouseMove(kCenter + Vector2{6, 0});
    Input::PushMouseUp(kCenter + Vector2{6, 0});
    ui.Frames();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up", "click"})) << "6 px stays under the 10 px threshold";

    probe->log.clear();
    Input::PushMouseDown(kCenter);
    Input::PushMouseMove(kCenter + Vector2{4, 0});
    // The threshold is measured from the press: 4 px does nothing, while 12 px starts the drag and
    // also delivers the first drag event. The move to 30 px gives the second. On release, up comes
    // before end and no click follows.
    Input::PushMouseMove(kCenter + Vector2{12, 0});
    Input::PushMouseMove(kCenter + Vector2{30, 0});
    Input::PushMouseUp(kCenter + Vector2{30, 0});
    ui.Frames();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
}

TEST(EventSystem, ADragReceiverAboveTakesThePointerFromTheButton) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto list = Target(*canvas, "List", {0, 0}, {400, 400});
    auto* dragger = list->AddComponent<Probe>();
    // Item covers the middle of List, so the press lands on the button, while the nearest drag
    // handler is the Probe on its parent.
    auto item = Target(*list, "Item", {0, 0});
    auto* button = item->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ui.Frames();
    Input::PushMouseDown(kCenter);
    Input::PushMouseMove(kCenter + Vector2{0, 40});
    ui.Frames();
    EXPECT_FALSE(button->isPointerDown()) << "the button was released when the drag began";
    // The release is back over the button, yet it gives no click because the drag has already
    // taken the pointer. Its position differs from the last move, 40 px away, which accounts for
    // the second drag event below. The list logs neither down nor up, since the button had the
    // press.
    Input::PushMouseUp(kCenter);
    ui.Frames();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dragger->log, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
}

TEST(EventSystem, ALongPressFiresOnceAfterItsTimeAndSuppressesTheClick) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = Target(*canvas, "Probe", {0, 0});
    auto* probe = go->AddComponent<Probe>();
    ui.Frames();

    Input::PushTouch(0, TouchPhase::Began, kCenter);
    // A frame lasts 1/60 s: 25 frames stay short of the 0.5 s limit, and the next 10 reach about
    // 0.58 s.
    ui.Frames(25);  // 0.42 s
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down"}));
    ui.Frames(10);  // past 0.5 s
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "long"}));
    // Another second of holding must not fire the long press again, and the release that follows
    // gives up without a click.
    ui.Frames(60);
    Input::PushTouch(0, TouchPhase::Ended, kCenter);
    ui.Frames();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "long", "up"}));

    probe->log.clear();
    Input::PushTouch(0, TouchPhase::Began, kCenter);
    ui.Frames();
    // The finger leaves the threshold and returns before a frame runs. Its final position equals
    // the start, so the crossing itself must cancel the long press.
    Input::PushTouch(0, TouchPhase::Moved, kCenter + Vector2{0, 20});
    Input::PushTouch(0, TouchPhase::Moved, kCenter);
    ui.Frames(60);
    EXPECT_EQ(std::count(probe->log.begin(), probe->log.end(), "long"), 0) << "moved past the threshold first";
}

TEST(EventSystem, TouchesAreTrackedByFingerId) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    int left = 0, right = 0;
    auto l = Target(*canvas, "L", {-200, 0});
    l->AddComponent<Button>()->onClick.AddListener([&] { ++left; });
    auto r = Target(*canvas, "R", {200, 0});
    r->AddComponent<Button>()->onClick.AddListener([&] { ++right; });
    ui.Frames();

    // The ids 3 and 7 are neither consecutive nor zero-based, which keeps them distinct from
    // positions in the touch list.
    Input::PushTouch(3, TouchPhase::Began, kCenter + Vector2{-200, 0});
    Input::PushTouch(7, TouchPhase::Began, kCenter + Vector2{200, 0});
    ui.Frames();
    ASSERT_EQ(Input::touchCount(), 2);
    // GetTouch takes a position in the list, whereas IsPointerOverGameObject takes a finger id;
    // position 1 holds finger 7.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject(7));
    Input::PushTouch(7, TouchPhase::Ended, kCenter + Vector2{200, 0});
    ui.Frames();
    // Finger 3 had no event this time, so its phase moves on from Began to Stationary without one.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0) << "finger 3 is still down";
    Input::PushTouch(3, TouchPhase::Ended, kCenter + Vector2{-200, 0});
    // After two frames the ended touch has also left the list, so even position 0 is out of range.
    ui.Frames(2);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
    EXPECT_THROW(Input::PushTouch(-1, TouchPhase::Began, {}), std::invalid_argument);
}

TEST(EventSystem, PointerOverUiAndADisabledDispatcher) {
    Clicks t;
    Input::PushMouseMove(kCenter);
    // The instance check reports on the tracked mouse pointer, so the queued move needs a frame
    // first. The static check takes a position and does not depend on the mouse.
    t.ui.Frames();
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());
    EXPECT_TRUE(EventSystem::IsPointerOverUI(kCenter));
    // This point is inside the canvas but far from the button; a canvas without a target there
    // does not count as UI.
    Input::PushMouseMove({10, 10});
    t.ui.Frames();
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
    EXPECT_FALSE(EventSystem::IsPointerOverUI({10, 10}));

    // Switching the dispatcher off cancels the press in progress and delivers nothing more.
    EventSystem* es = EventSystem::current();
    Input::PushMouseDown(kCenter);
    t.ui.Frames();
    EXPECT_TRUE(t.button->isPointerDown());
    es->gameObject()->SetActive(false);
    // No frame runs between the two calls, so the press is dropped during deactivation itself.
    EXPECT_FALSE(t.button->isPointerDown());
    Input::PushMouseUp(kCenter);
    t.Tap(kCenter, kCenter);
    EXPECT_EQ(t.clicks, 0);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "the input state still follows the queue";
    es->gameObject()->SetActive(true);
    // Exactly one click shows that the presses queued while the dispatcher was off are not
    // replayed.
    t.Tap(kCenter, kCenter);
    EXPECT_EQ(t.clicks, 1);
}

struct CameraCase {
    const char* name;
    bool orthographic;
    Vector3 position;
    Vector3 euler;
};

TEST(EventSystem, CamerasConvertBothWaysAndCameraCanvasesAreHit) {
    const CameraCase cases[] = {
        {"orthographic", true, {0, 0, -10}, {0, 0, 0}},
        {"perspective", false, {3, 2, -10}, {0, 0, 0}},
        {"perspective turned", false, {0, 5, 0}, {30, 45, 0}},
    };
    for (const CameraCase& c : cases) {
        // A fresh world for each case keeps the previous camera and canvas out of the raycasts.
        UiWorld ui({1000, 800});
        auto camGo = GameObject::Create("Camera");
        camGo->transform().localPosition = c.position;
        camGo->transform().localRotation = Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z);
        auto* cam = camGo->AddComponent<Camera>();
        cam->orthographic = c.orthographic;
        // The z of a screen point is its distance in front of the camera. Two opposite corners and
        // an inner point at different depths also exercise perspective scaling.
        for (const Vector3 s : {Vector3{0, 0, 5}, Vector3{1000, 800, 20}, Vector3{250, 600, 100}}) {
            const Vector3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s));
            EXPECT_NEAR(back.x, s.x, 1e-2f) << c.name;
            EXPECT_NEAR(back.y, s.y, 1e-2f) << c.name;
            EXPECT_NEAR(back.z, s.z, 1e-3f) << c.name;
        }
        // A point straight ahead must land mid-screen whatever the camera's position, rotation or
        // projection.
        const Vector3 centre = cam->WorldToScreenPoint(camGo->transform().position() + camGo->transform().rotation() * Vector3{0, 0, 7});
        EXPECT_NEAR(centre.x, 500, 1e-2f) << c.name;
        EXPECT_NEAR(centre.y, 400, 1e-2f) << c.name;

        // A camera canvas fills the view: its widgets are hit where they appear on screen.
        auto canvasGo = ui.Canvas();
        auto* canvas = canvasGo->GetComponent<Canvas>();
        canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
        canvas->worldCamera = Ref<Camera>(std::static_pointer_cast<Camera>(cam->shared_from_this()));
        canvas->planeDistance = 50;
        auto go = Target(*canvasGo, "Target", {300, -200}, {40, 40});
        // The canvas has to be placed in front of the camera before the target's world position is
        // read.
        ui.Frames();
        const Vector3 world = go->transform().position();
        const Vector3 screen = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(screen.x, 800, 0.5f) << c.name;
        EXPECT_NEAR(screen.y, 200, 0.5f) << c.name;
        // The target is centred at (800, 200) and 40 px high, so it ends at y 220: 215 hits and
        // 230 misses.
        EXPECT_EQ(TopName({800, 215}), "Target") << c.name;
        EXPECT_EQ(TopName({800, 230}), "-") << c.name;
    }
}

}  // namespace
}  // namespace platform
