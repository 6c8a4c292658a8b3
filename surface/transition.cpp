// Scene transitions, the touch relay and Helper's view functions; the effect player and the log
// viewer are reached reflectively.
#include <optional>

#include "base/Helper.h"
#include "platform/scene/Animation.h"
#include "surface/Registrations.h"
#include "ui/FadeTransition.h"
#include "ui/LogViewer.h"
#include "ui/SEPlay.h"
#include "ui/SceneTransition.h"
#include "ui/TouchListener.h"

namespace tavimoor::surface {

// Binds the transition, touch, SEPlay, log viewer and Helper types to the script host.
// TransitionBase is registered before FadeTransition, which names it as its base.
void RegisterTransition(bind::Module& host) {
    using namespace platform;

    // Called from a script, an animation runs as a frame task of the SceneTransition component.
    auto start = [](TransitionBase& t, bool close) {
        // The instance is looked up on each call and not captured at registration, so the bindings
        // can be made before a SceneTransition exists. A null result becomes an error the caller
        // can read instead of a null dereference below.
        SceneTransition* st = SceneTransition::Instance();
        if (!st) throw std::runtime_error("TransitionBase: there is no SceneTransition to run the animation");
        // Just one of the two animations is created, the one the flag selects: true runs
        // RunCloseCurtain, false runs RunOpenCurtain. The script gets back whatever StartTask
        // returns.
        return st->StartTask(close ? t.RunCloseCurtain() : t.RunOpenCurtain());
    };
    // Both curtain lambdas copy start, because they outlive this function while the local start
    // does not. It captures nothing itself, so the copy holds no reference to host or to a
    // transition.
    host.Class<TransitionBase>("TransitionBase")
        .Constructor<>()
        .Function("CloseCurtainAnim", [start](TransitionBase& t) { return start(t, true); })
        .Function("OpenCurtainAnim", [start](TransitionBase& t) { return start(t, false); })
        .Field("CloseCurtainDuration", &TransitionBase::CloseCurtainDuration)
        .Field("OpenCurtainDuration", &TransitionBase::OpenCurtainDuration)
        .Field("dataReadyFlag", &TransitionBase::dataReadyFlag)
        .Field("transitionGo", &TransitionBase::transitionGo)
        .Field("OnCloseCurtainAnim", &TransitionBase::OnCloseCurtainAnim)
        .Field("OnOpenCurtainAnim", &TransitionBase::OnOpenCurtainAnim);
    // The curtain functions and fields are not repeated here; they are bound on TransitionBase,
    // which this entry names as its base.
    host.Class<FadeTransition>("FadeTransition")
        .Base<TransitionBase>()
        .Constructor<float, float, bool>();

    // The three handlers and recycle are optionals so that a script may leave them out. A call
    // with just a scene name and a transition arrives with four empty optionals.
    host.Class<SceneTransition>("SceneTransition")
        .Base<Behaviour>()
        .StaticProperty("Instance", [] { return SceneTransition::Instance(); })
        .Function("Transition", [](SceneTransition& st, const std::string& sceneName, std::shared_ptr<TransitionBase> trans,
                                   std::optional<SceneTransition::Handler> onClear,
                                   std::optional<SceneTransition::LoadHandler> onLoad,
                                   std::optional<SceneTransition::Handler> onComplete, std::optional<bool> recycle) {
            // Empty optionals turn into null handlers and recycle into false before the C++ method
            // sees them. The transition was taken by value and is not used again here, so it is
            // moved and its reference count stays untouched.
            st.Transition(sceneName, std::move(trans), onClear.value_or(nullptr), onLoad.value_or(nullptr),
                          onComplete.value_or(nullptr), recycle.value_or(false));
        })
        .Property("isTransitioning", &SceneTransition::isTransitioning)
        // Where fade curtains go until the UI manager's transition canvas is wired in.
        .Function("SetCurtainCanvas", [](SceneTransition& st, Transform* canvas) { st.SetCurtainCanvas(canvas); })
        .Field("FadeTransitionGo", &SceneTransition::FadeTransitionGo);

    // Each touch event has two names: a function that can be called, such as Press, and a callback
    // field, such as OnTouchPress. Keep the pairs together when adding an event.
    host.Class<TouchListener>("TouchListener")
        .Base<Behaviour>()
        .Function("Press", &TouchListener::Press)
        .Function("Drag", &TouchListener::Drag)
        .Function("Release", &TouchListener::Release)
        .Function("Cancel", &TouchListener::Cancel)
        .Function("LongPress", &TouchListener::LongPress)
        .Function("Click", &TouchListener::Click)
        .Field("OnTouchPress", &TouchListener::OnTouchPress)
        .Field("OnTouchDrag", &TouchListener::OnTouchDrag)
        .Field("OnTouchRelease", &TouchListener::OnTouchRelease)
        .Field("OnTouchCancel", &TouchListener::OnTouchCancel)
        .Field("OnLongPress", &TouchListener::OnLongPress)
        .Field("OnClick", &TouchListener::OnClick);

    host.Reflect<SEPlay>("SEPlay")
        .Base<Behaviour>()
        .Function("Play", &SEPlay::Play)
        .Field("ac", &SEPlay::ac)
        .Field("autoPlay", &SEPlay::autoPlay);

    // Writing visible from a script goes through SetVisible and not straight to a member. Capacity
    // is a size_t in C++ but an int32_t for scripts, hence the converting lambdas.
    host.Reflect<LogViewer>("LogViewer")
        .Base<Behaviour>()
        .Function("Show", &LogViewer::Show)
        .Function("Hide", &LogViewer::Hide)
        .Function("Toggle", &LogViewer::Toggle)
        .Function("Clear", &LogViewer::Clear)
        .Function("Lines", &LogViewer::Lines)
        .Property("visible", &LogViewer::visible, &LogViewer::SetVisible)
        .Property("capacity", [](const LogViewer& v) { return static_cast<int32_t>(v.capacity()); },
                  [](LogViewer& v, int32_t n) {
                      // The check has to come before the cast: a negative int32_t converted to
                      // size_t wraps, so -1 would ask for the largest possible capacity. Zero is
                      // refused too, which makes 1 the smallest accepted value.
                      if (n < 1) throw std::runtime_error("LogViewer.capacity must be at least 1");
                      v.SetCapacity(static_cast<size_t>(n));
                  })
        .Field("panel", &LogViewer::panel);
    host.Reflect<LogViewerButtonDrag>("LogViewerButtonDrag").Base<Behaviour>().Field("camera", &LogViewerButtonDrag::camera);

    // Helper gets static functions and no constructor, so scripts call these on the class name and
    // not on an object.
    host.Class<Helper>("Helper")
        .StaticFunction("IsPointerOverUIObject", &Helper::IsPointerOverUIObject)
        .StaticFunction("DestroyEffect", &Helper::DestroyEffect)
        .StaticFunction("PlayEffect", &Helper::PlayEffect)
        .StaticFunction("StopEffect", &Helper::StopEffect)
        .StaticFunction("GetAnimationState", &Helper::GetAnimationState)
        .StaticFunction("PlaySpriteAlphaAnim", &Helper::PlaySpriteAlphaAnim)
        .StaticFunction("SetLayer", &Helper::SetLayer);
}

}  // namespace tavimoor::surface
