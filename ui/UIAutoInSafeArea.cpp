/*
 * Shifts an element by its overlap with the safe area's edges. Awake finds the RectTransform;
 * Start then calls DoIt, which projects the pivot and two opposite corners to the screen, corrects
 * the pivot in pixels and converts it back to a world position.
 */
#include "ui/UIAutoInSafeArea.h"

#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Screen.h"
#include "platform/world/GameObject.h"
#include "ui/UIManager.h"

namespace tavimoor {

using platform::Vector3;

void UIAutoInSafeArea::Awake() {
    if (platform::RectTransform* own = gameObject()->rectTransform())
        rt = platform::Ref<platform::RectTransform>(std::static_pointer_cast<platform::RectTransform>(own->shared_from_this()));
}

void UIAutoInSafeArea::DoIt() {
    platform::RectTransform* r = rt.get();
    // Empty when the object has no RectTransform, or when DoIt is called before Awake filled it
    // in.
    if (r == nullptr) return;
    // The camera that puts this element on the screen: its canvas's (none for an overlay canvas,
    // whose world units are screen pixels); outside any canvas, the scene's main camera.
    platform::Camera* camera = nullptr;
    if (platform::Canvas* canvas = platform::Canvas::Of(*gameObject())) {
        camera = canvas->rootCanvas()->eventCamera();
    } else {
        camera = platform::Camera::main();
    }
    auto project = [camera](Vector3 w) { return camera ? camera->WorldToScreenPoint(w) : Vector3{w.x, w.y, 0}; };
    auto unproject = [camera](Vector3 s) { return camera ? camera->ScreenToWorldPoint(s) : Vector3{s.x, s.y, 0}; };

    Vector3 world = r->position();
    Vector3 p = project(world);
    platform::Rect safe = platform::Screen::safeArea();
    float k = 1;
    if (UIManager* m = UIManager::Instance())
        if (platform::Canvas* top = m->Canvas_Top.get()) k = top->transform().localScale.x;
    platform::Vector2 pivot = r->pivot(), size = r->size();
    // Position (500, 300), pivot (0.5, 0.5), size 200 x 100 and k = 2 give corners (300, 200) and
    // (700, 400).
    Vector3 lower{world.x - k * pivot.x * size.x, world.y - k * pivot.y * size.y, 0};
    Vector3 upper{lower.x + k * size.x, lower.y + k * size.y, 0};
    Vector3 ls = project(lower), us = project(upper);

    // With a safe area from y = 100 to 900, a lower edge at 40 moves the pivot up 60, and an upper
    // edge at 930 moves it down 30.
    if (ls.y < safe.y) {
        p.y += safe.y - ls.y;
    } else if (us.y > safe.y + safe.height) {
        p.y -= us.y - (safe.y + safe.height);
    }
    if (ls.x < safe.x) {
        p.x += safe.x - ls.x;
    } else if (us.x > safe.x + safe.width) {
        p.x -= us.x - (safe.x + safe.width);
    }
    r->SetPosition(unproject({p.x, p.y, 0}));
}

}  // namespace tavimoor
