/*
 * Collects log lines into a bounded, locked store and registers the transition-related components
 * with their field readers. Awake hooks a listener into the platform log, which feeds the store
 * until OnDestroy removes it. The panel only follows the visibility flag; the text is fetched
 * through Lines.
 */
#include "ui/LogViewer.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "platform/world/Transform.h"
#include "ui/SEPlay.h"
#include "ui/SceneTransition.h"
#include "ui/TouchListener.h"

namespace tavimoor {

// Runs on whichever thread logs, so the append and the trimming share one lock and no reader sees
// more than capacity lines.
void LogViewer::Store::Add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
    while (lines.size() > capacity) lines.pop_front();
}

LogViewer::LogViewer() : store_(std::make_shared<Store>()) {}

void LogViewer::Awake() {
    // The listener holds the store weakly and never touches the viewer itself: a call arriving
    // after the viewer is gone finds no store and drops its line.
    std::weak_ptr<Store> store = store_;
    listener_ = platform::Log::AddListener([store](std::string_view condition, std::string_view, platform::LogType type) {
        if (auto s = store.lock()) s->Add(std::string(platform::LogTypeName(type)) + ": " + std::string(condition));
    });
    // Applies a visibility chosen before the panel was available; with the default false, a panel
    // authored as active is hidden here.
    if (platform::GameObject* p = panel.get()) p->SetActive(visible_);
}

void LogViewer::OnDestroy() {
    // -1 means no listener is registered, as when Awake never ran.
    if (listener_ >= 0) platform::Log::RemoveListener(listener_);
    listener_ = -1;
}

void LogViewer::SetVisible(bool visible) {
    visible_ = visible;
    if (platform::GameObject* p = panel.get()) p->SetActive(visible);
}

std::vector<std::string> LogViewer::Lines() const {
    // The copy is built before the lock is released, so the caller gets a snapshot that later
    // lines cannot change.
    std::lock_guard lock(store_->mutex);
    return {store_->lines.begin(), store_->lines.end()};
}

void LogViewer::Clear() {
    std::lock_guard lock(store_->mutex);
    store_->lines.clear();
}

size_t LogViewer::capacity() const {
    std::lock_guard lock(store_->mutex);
    return store_->capacity;
}

void LogViewer::SetCapacity(size_t lines) {
    // With a capacity of 0, Add would discard each line as soon as it was stored.
    if (lines < 1) throw std::invalid_argument("LogViewer: the capacity must be at least 1 line");
    std::lock_guard lock(store_->mutex);
    // Going from 200 to 50 with 120 lines held drops the 70 oldest at once.
    store_->capacity = lines;
    while (store_->lines.size() > lines) store_->lines.pop_front();
}

// Null when the object has a plain Transform rather than a RectTransform.
void LogViewerButtonDrag::Start() { imgRect = dynamic_cast<platform::RectTransform*>(&transform()); }

void LogViewerButtonDrag::OnDrag(platform::PointerEventData& data) {
    platform::Camera* cam = camera.get();
    if (!cam) return;  // authored without a camera: the button stays where it is
    platform::Transform& t = transform();
    t.SetPosition(cam->ScreenToWorldPoint({data.position.x, data.position.y, 0}));
    t.localPosition.z = 0;
}

namespace {

using platform::FieldReader;

void setTransition(SceneTransition& st, FieldReader& r) {
    r.ref("FadeTransitionGo", st.FadeTransitionGo);
    bool present = false;
    platform::GameObject* canvas = r.object("curtainCanvas", present);
    // An absent field leaves the canvas setting alone, while one present without an object clears
    // it, so CurtainCanvas falls back to the UI manager's.
    if (present) st.SetCurtainCanvas(canvas ? &canvas->transform() : nullptr);
}

void setSEPlay(SEPlay& se, FieldReader& r) {
    r.asset("ac", se.ac);
    r.boolean("autoPlay", se.autoPlay);
}

void setLogViewer(LogViewer& v, FieldReader& r) {
    r.ref("panel", v.panel);
    int capacity = 0;
    if (r.integer("capacity", capacity)) {
        // Checked while still signed: -1 cast to size_t would be a huge value that passes
        // SetCapacity's own check.
        if (capacity < 1) r.fail("capacity", "a whole number of at least 1");
        v.SetCapacity(static_cast<size_t>(capacity));
    }
    bool visible = false;
    if (r.boolean("visible", visible)) v.SetVisible(visible);
}

void setButtonDrag(LogViewerButtonDrag& d, FieldReader& r) { r.ref("camera", d.camera); }

}  // namespace

void RegisterTransitionComponents() {
    using platform::ComponentRegistry;
    using platform::ReadFieldsWith;
    ComponentRegistry::Register("SceneTransition", [] { return std::make_shared<SceneTransition>(); },
                                ReadFieldsWith("SceneTransition", &setTransition));
    // Registered without a field reader, unlike the others.
    ComponentRegistry::Register("TouchListener", [] { return std::make_shared<TouchListener>(); });
    ComponentRegistry::Register("SEPlay", [] { return std::make_shared<SEPlay>(); }, ReadFieldsWith("SEPlay", &setSEPlay));
    ComponentRegistry::Register("LogViewer", [] { return std::make_shared<LogViewer>(); }, ReadFieldsWith("LogViewer", &setLogViewer));
    ComponentRegistry::Register("LogViewerButtonDrag", [] { return std::make_shared<LogViewerButtonDrag>(); },
                                ReadFieldsWith("LogViewerButtonDrag", &setButtonDrag));
}

}  // namespace tavimoor
