#pragma once
// The in-game log viewer: keeps the last `capacity` lines of the platform log (every level, as
// "<Level>: <message>") from the moment it awakes, and a shown/hidden switch for the panel that
// displays them. Lines arrive on the logging thread; the store is locked, so reading them from the
// main thread is safe at any time.
//
// LogViewerButtonDrag lets the player move the viewer's button: on every drag over it, the button's
// world position becomes `camera`'s screen-to-world point of (x, y, 0), then its local z is set to 0.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/widgets/Camera.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"

namespace tavimoor {

class LogViewer : public platform::Behaviour {
public:
    static constexpr size_t kDefaultCapacity = 200;

    LogViewer();
    std::string_view typeName() const override { return "LogViewer"; }

    // The panel shown and hidden with the viewer (optional; SetActive follows visible()).
    platform::Ref<platform::GameObject> panel;

    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void Toggle() { SetVisible(!visible_); }
    void SetVisible(bool visible);
    bool visible() const { return visible_; }

    // Oldest first.
    std::vector<std::string> Lines() const;
    void Clear();
    size_t capacity() const;
    // At least 1; shrinking drops the oldest lines.
    void SetCapacity(size_t lines);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Store {
        mutable std::mutex mutex;
        std::deque<std::string> lines;
        size_t capacity = kDefaultCapacity;
        void Add(std::string line);
    };
    std::shared_ptr<Store> store_;
    int listener_ = -1;
    bool visible_ = false;
};

class LogViewerButtonDrag : public platform::Behaviour, public platform::DragHandler {
public:
    std::string_view typeName() const override { return "LogViewerButtonDrag"; }
    std::shared_ptr<platform::Component> Clone() const override {
        return std::make_shared<LogViewerButtonDrag>(*this);
    }

    platform::Ref<platform::Camera> camera;
    platform::RectTransform* imgRect = nullptr;  // the button's rectangle, taken at Start

    void OnDrag(platform::PointerEventData& data) override;

protected:
    void Start() override;
};

// Makes SceneTransition, TouchListener, SEPlay, LogViewer and LogViewerButtonDrag known to
// templates and scenes (fields in docs/content.md).
void RegisterTransitionComponents();

}  // namespace tavimoor
