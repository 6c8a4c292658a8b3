#include "ui/LogViewer.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"
#include "platform/world/Transform.h"
#include "ui/SEPlay.h"
#include "ui/SceneTransition.h"
#include "ui/TouchListener.h"

namespace tavimoor {

namespace {

template <class T>
platform::Ref<T> refOf(T* object) {
    if (!object) return {};
    std::shared_ptr<platform::Object> p = object->weak_from_this().lock();
    return p ? platform::Ref<T>(std::shared_ptr<T>(p, object)) : platform::Ref<T>();
}

[[noreturn]] void wrongField(std::string_view type, const char* field, const char* what) {
    throw std::runtime_error(std::string(type) + "." + field + " must be " + what);
}

}  // namespace

void LogViewer::Store::Add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
    while (lines.size() > capacity) lines.pop_front();
}

LogViewer::LogViewer() : store_(std::make_shared<Store>()) {}

void LogViewer::Awake() {
    std::weak_ptr<Store> store = store_;
    listener_ = platform::Log::AddListener([store](std::string_view condition, std::string_view, platform::LogType type) {
        if (auto s = store.lock()) s->Add(std::string(platform::LogTypeName(type)) + ": " + std::string(condition));
    });
    if (platform::GameObject* p = panel.get()) p->SetActive(visible_);
}

void LogViewer::OnDestroy() {
    if (listener_ >= 0) platform::Log::RemoveListener(listener_);
    listener_ = -1;
}

void LogViewer::SetVisible(bool visible) {
    visible_ = visible;
    if (platform::GameObject* p = panel.get()) p->SetActive(visible);
}

std::vector<std::string> LogViewer::Lines() const {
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
    if (lines < 1) throw std::invalid_argument("LogViewer: the capacity must be at least 1 line");
    std::lock_guard lock(store_->mutex);
    store_->capacity = lines;
    while (store_->lines.size() > lines) store_->lines.pop_front();
}

void LogViewerButtonDrag::Start() { imgRect = dynamic_cast<platform::RectTransform*>(&transform()); }

void LogViewerButtonDrag::OnDrag(platform::PointerEventData& data) {
    platform::Camera* cam = camera.get();
    if (!cam) return;  // authored without a camera: the button stays where it is
    platform::Transform& t = transform();
    t.SetPosition(cam->ScreenToWorldPoint({data.position.x, data.position.y, 0}));
    t.localPosition.z = 0;
}

void RegisterTransitionComponents() {
    using json = nlohmann::json;
    using platform::Component;
    using platform::ComponentRegistry;
    using platform::TemplateContext;

    ComponentRegistry::Register(
        "SceneTransition", [] { return std::make_shared<SceneTransition>(); },
        [](Component& c, const json& f, const TemplateContext& ctx) {
            auto& st = static_cast<SceneTransition&>(c);
            if (auto it = f.find("FadeTransitionGo"); it != f.end()) st.FadeTransitionGo = refOf(ctx.Object(*it));
            if (auto it = f.find("curtainCanvas"); it != f.end()) {
                platform::GameObject* canvas = ctx.Object(*it);
                st.SetCurtainCanvas(canvas ? &canvas->transform() : nullptr);
            }
        });
    ComponentRegistry::Register("TouchListener", [] { return std::make_shared<TouchListener>(); });
    ComponentRegistry::Register(
        "SEPlay", [] { return std::make_shared<SEPlay>(); },
        [](Component& c, const json& f, const TemplateContext& ctx) {
            auto& se = static_cast<SEPlay&>(c);
            if (auto it = f.find("ac"); it != f.end())
                se.ac = std::dynamic_pointer_cast<platform::AudioClip>(ctx.AssetRef(*it, platform::AssetKind::Audio));
            if (auto it = f.find("autoPlay"); it != f.end()) {
                if (!it->is_boolean()) wrongField("SEPlay", "autoPlay", "true or false");
                se.autoPlay = it->get<bool>();
            }
        });
    ComponentRegistry::Register(
        "LogViewer", [] { return std::make_shared<LogViewer>(); },
        [](Component& c, const json& f, const TemplateContext& ctx) {
            auto& v = static_cast<LogViewer&>(c);
            if (auto it = f.find("panel"); it != f.end()) v.panel = refOf(ctx.Object(*it));
            if (auto it = f.find("capacity"); it != f.end()) {
                if (!it->is_number_integer() || it->get<int64_t>() < 1) wrongField("LogViewer", "capacity", "a whole number of at least 1");
                v.SetCapacity(it->get<size_t>());
            }
            if (auto it = f.find("visible"); it != f.end()) {
                if (!it->is_boolean()) wrongField("LogViewer", "visible", "true or false");
                v.SetVisible(it->get<bool>());
            }
        });
    ComponentRegistry::Register(
        "LogViewerButtonDrag", [] { return std::make_shared<LogViewerButtonDrag>(); },
        [](Component& c, const json& f, const TemplateContext& ctx) {
            auto& d = static_cast<LogViewerButtonDrag&>(c);
            if (auto it = f.find("camera"); it != f.end()) d.camera = refOf(ctx.ComponentAs<platform::Camera>(*it));
        });
}

}  // namespace tavimoor
