#include "ui/SceneTransition.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "platform/widgets/GestureKit.h"
#include "platform/widgets/Image.h"
#include "platform/world/RectTransform.h"
#include "platform/world/SceneManager.h"
#include "platform/world/World.h"
#include "script/LuaManager.h"
#include "ui/UIManager.h"

#include <lua.hpp>

namespace tavimoor {

namespace {

// A handle to an engine object known by address (every one is owned by a shared pointer).
template <class T>
platform::Ref<T> refOf(T* object) {
    // An object that no shared pointer owns any more locks to null and gives an empty handle;
    // otherwise the aliasing constructor shares that ownership while pointing at the T.
    std::shared_ptr<platform::Object> p = object->weak_from_this().lock();
    return p ? platform::Ref<T>(std::shared_ptr<T>(p, object)) : platform::Ref<T>();
}

}  // namespace

SceneTransition::SceneTransition() {
    if (instance_ != nullptr && instance_->builtIn_) replaces_ = refOf(instance_);
    instance_ = this;
}

void SceneTransition::Awake() {
    if (SceneTransition* builtIn = replaces_.get()) {
        if (builtIn->running_) builtIn->retire_ = true;
        else platform::World::Destroy(builtIn->gameObject());
    }
    replaces_ = {};
}

SceneTransition::~SceneTransition() {
    // One that never went live (a template that failed to load) hands the built-in one back.
    if (instance_ == this) instance_ = replaces_.get();
}

std::shared_ptr<platform::Component> SceneTransition::Clone() const {
    // Built fresh instead of copied, so running_, touchOff_ and disabledEvents_ start empty and
    // the clone owes nothing for a transition running in the original.
    auto c = std::make_shared<SceneTransition>();
    c->FadeTransitionGo = FadeTransitionGo;
    c->touchSwitch_ = touchSwitch_;
    c->canvas_ = canvas_;
    c->collect_ = collect_;
    return c;
}

void SceneTransition::SetCurtainCanvas(platform::Transform* canvas) {
    if (!canvas) {
        canvas_ = nullptr;
        return;
    }
    platform::Ref<platform::Transform> ref = refOf(canvas);
    canvas_ = [ref] { return ref.get(); };
}

platform::Transform& SceneTransition::CurtainCanvas() const {
    platform::Transform* t = canvas_ ? canvas_() : nullptr;
    // Without a canvas of its own, the UI root's scene-transition canvas (kept across loads).
    if (!t && !canvas_) {
        if (UIManager* ui = UIManager::Instance(); ui != nullptr && ui->Canvas_SceneTransition)
            t = &ui->Canvas_SceneTransition->transform();
    }
    // A provider that yields null ends here and not at the UI root's canvas, as when the canvas
    // given to SetCurtainCanvas has been destroyed.
    if (!t) throw std::runtime_error("SceneTransition: no curtain canvas (SetCurtainCanvas)");
    return *t;
}

void SceneTransition::enableTouch(bool on) {
    // Set before the switch is thrown: if switching off raises, OnDestroy still knows that touch
    // is owed back.
    touchOff_ = !on;
    platform::GestureKit::Instance().enabled = on;
    if (touchSwitch_) {
        touchSwitch_(on);
        return;
    }
    // The UI manager's switch when there is one: it also cancels presses in progress.
    if (UIManager* ui = UIManager::Instance()) {
        ui->EnableTouch(on);
        return;
    }
    if (!on) {
        if (platform::EventSystem* es = platform::EventSystem::current()) {
            disabledEvents_ = refOf(es);
            es->SetEnabled(false);
        }
    } else if (platform::EventSystem* es = disabledEvents_.get()) {
        es->SetEnabled(true);
        disabledEvents_ = {};
    }
}

void SceneTransition::dropCurtain(bool now) {
    if (!current_) return;
    if (platform::GameObject* curtain = current_->transitionGo.get()) {
        if (now) platform::World::DestroyImmediate(curtain);
        else platform::World::Destroy(curtain);
    }
    current_->transitionGo = {};
}

void SceneTransition::Abort() {
    if (!running_) return;
    dropCurtain(true);  // whatever runs next sees no curtain
    task_.Stop();
    finished();
}

void SceneTransition::finished() {
    current_.reset();
    if (touchOff_) enableTouch(true);
    if (retire_) platform::World::Destroy(gameObject());
}

void SceneTransition::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
    dropCurtain();
    current_.reset();
    if (touchOff_) {
        try {
            enableTouch(true);
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("SceneTransition: switching touch back on failed: ") + e.what());
        }
    }
}

void SceneTransition::Transition(const std::string& sceneName, std::shared_ptr<TransitionBase> trans,
                                 Handler onClearOldSceneData, LoadHandler onLoadNewSceneData, Handler onComplete,
                                 bool bRecycleRes) {
    if (!trans) throw std::runtime_error("SceneTransition.Transition: no transition object");
    if (running_) {
        platform::Log::Warning("SceneTransition: a transition is running; the transition to \"" + sceneName +
                               "\" is ignored");
        return;
    }
    task_ = StartTask(run(sceneName, std::move(trans), std::move(onClearOldSceneData), std::move(onLoadNewSceneData),
                  std::move(onComplete), bRecycleRes));
}

platform::Task SceneTransition::run(std::string sceneName, std::shared_ptr<TransitionBase> trans, Handler onClear,
                                    LoadHandler onLoad, Handler onComplete, bool recycle) {
    // Ends the running state however the task ends (done, failed, or destroyed with its owner).
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    current_ = trans;

    enableTouch(false);
    bool arrived = false;  // the new scene loaded and its data is ready
    try {
        co_await trans->RunCloseCurtain();

        // A load inside a frame takes effect at its end; the old scene's data is cleared right
        // there, so no script sees the old scene gone before its handler has run. The handler
        // lives with the task: a transition stopped before the load took effect calls nothing.
        struct Clearing {
            Handler handler;
            std::exception_ptr error;
        };
        auto clearing = std::make_shared<Clearing>(Clearing{std::move(onClear), nullptr});
        platform::SceneManager::LoadScene(kEmptyScene, [weak = std::weak_ptr<Clearing>(clearing)](bool) {
            const std::shared_ptr<Clearing> c = weak.lock();
            if (!c || !c->handler) return;
            try {
                c->handler();
            } catch (...) {
                c->error = std::current_exception();
            }
        });
        co_await platform::NextFrame{};
        if (clearing->error) std::rethrow_exception(clearing->error);

        if (recycle) {
            platform::Resources::UnloadAll();
            if (collect_) {
                collect_();
            } else if (LuaManager* lua = LuaManager::Instance()) {
                if (lua_State* L = lua->state()) lua_gc(L, LUA_GCCOLLECT, 0);
            }
        }

        auto load = platform::SceneManager::LoadSceneAsync(sceneName);
        while (!load->isDone()) co_await platform::NextFrame{};

        if (load->succeeded()) {
            if (onLoad) {
                trans->dataReadyFlag = false;
                onLoad(trans);
            }
            while (!trans->dataReadyFlag) co_await platform::NextFrame{};
            arrived = true;
        } else {
            platform::Log::Error("SceneTransition: the scene \"" + sceneName + "\" could not be loaded");
        }
    } catch (...) {
        // The failing step ends the transition, but the curtain still opens (below).
        platform::LogCallbackException(this, "task", std::current_exception());
    }

    try {
        co_await trans->RunOpenCurtain();
    } catch (...) {
        platform::LogCallbackException(this, "task", std::current_exception());
        dropCurtain();  // whatever the failing animation left standing
    }
    if (arrived && onComplete) {
        try {
            onComplete();
        } catch (...) {
            platform::LogCallbackException(this, "task", std::current_exception());
        }
    }
    finished();
}

platform::GameObject* CreateBuiltInSceneTransition() {
    if (SceneTransition::Instance() != nullptr) return nullptr;
    auto go = platform::GameObject::Create("SceneTransition");
    auto curtain = platform::GameObject::CreateUI("Curtain");
    curtain->transform().SetParent(&go->transform(), false);
    platform::RectTransform* rect = curtain->rectTransform();
    rect->SetAnchors({0, 0}, {1, 1});  // the whole of the canvas it is cloned onto
    rect->SetSizeDelta({0, 0});
    curtain->AddComponent<platform::Image>()->color = platform::Color{0, 0, 0, 1};
    curtain->SetActive(false);
    auto* st = go->AddComponent<SceneTransition>();
    st->builtIn_ = true;
    st->FadeTransitionGo = platform::Ref<platform::GameObject>(curtain);
    go->DontDestroyOnLoad();
    return go.get();
}

}  // namespace tavimoor
