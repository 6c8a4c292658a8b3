#pragma once
// Helpers for the user-interface tests: a World on a simulated clock with a known screen, rect
// objects made in one line, and frames that carry queued input.
#include <memory>
#include <string>

#include "../TestSupport.h"
#include "platform/io/Device.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Input.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"

namespace platform::testing {

constexpr double kFrame = 1.0 / 60;

struct UiWorld {
    explicit UiWorld(Vector2 screen = {1000, 800}) : world(Simulated(kFrame)) { Device::SetScreenSize(screen); }
    World world;

    // An overlay canvas the size of the screen, with an event system beside it.
    std::shared_ptr<GameObject> Canvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto go = GameObject::CreateUI(name);
        go->AddComponent<platform::Canvas>()->sortingOrder = sortingOrder;
        if (EventSystem::current() == nullptr) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        return go;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }
};

// A rect object under parent: anchors, pivot, anchored position and size delta.
inline std::shared_ptr<GameObject> RectChild(GameObject& parent, const std::string& name, Vector2 anchorMin,
                                             Vector2 anchorMax, Vector2 pivot, Vector2 anchored, Vector2 sizeDelta) {
    auto go = GameObject::CreateUI(name);
    go->transform().SetParent(&parent.transform(), false);
    RectTransform* r = go->rectTransform();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetPivot(pivot);
    r->SetSizeDelta(sizeDelta);
    r->SetAnchoredPosition(anchored);
    return go;
}

// A centred point-anchored box of the given size at a position from the parent's centre.
inline std::shared_ptr<GameObject> Box(GameObject& parent, const std::string& name, Vector2 center, Vector2 size) {
    return RectChild(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, center, size);
}

}  // namespace platform::testing
