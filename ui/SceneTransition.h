#pragma once
// Scene changes behind a curtain. Transition runs, as a frame task owned by this component:
//   touch off; close the curtain; load "Empty" (the old scene is dropped); onClearOldSceneData;
//   with bRecycleRes, drop the unused cached assets and collect the script garbage; load the new
//   scene in the background, one frame at a time; with onLoadNewSceneData, clear the transition's
//   dataReadyFlag and call the handler; wait until the flag is true; open the curtain;
//   onComplete; touch on.
//
// Touch. The switch is a callback (SetTouchSwitch); without one, the UI manager's EnableTouch when
// a UI manager exists, else the current event system is disabled for the transition and the same
// one enabled again afterwards. Either way the gesture kit's switch goes off and on with it.
//
// The curtain canvas (SetCurtainCanvas / SetCurtainCanvasProvider) is where fade curtains go; by
// default the UI manager's scene-transition canvas, which outlives scene loads. A fade with neither
// is a misuse (std::runtime_error).
//
// Choices where nothing else is fixed:
//   * Transition while a transition runs: refused with a warning; the running one goes on.
//   * A scene that cannot be loaded: an error is logged, the curtain opens and touch comes back;
//     neither the load handler nor onComplete is called (the game stays in "Empty").
//   * A step that raises (a callback, a window's Init inside one, the closing animation): the error
//     is logged as the frame loop logs a task's, the steps after it up to the opening are skipped,
//     and the curtain opens and touch comes back all the same; onComplete is not called. A black
//     screen that ignores every touch is the one outcome a player cannot recover from.
//   * The component destroyed mid-transition, or the transition aborted (Abort, for development
//     reloads): the task goes, the curtain instance goes with it and touch is switched back on.
//
// The boot makes a built-in transition with the UI root (CreateBuiltInSceneTransition): kept across
// loads, its curtain a full-screen black image. The first SceneTransition that content creates
// replaces it: the built-in one's object is destroyed (once its running transition has ended).
#include <functional>
#include <memory>
#include <string>

#include "platform/widgets/EventSystem.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/Task.h"
#include "platform/world/Transform.h"
#include "ui/TransitionBase.h"

namespace tavimoor {

class SceneTransition : public platform::Behaviour {
public:
    using Handler = std::function<void()>;
    using LoadHandler = std::function<void(std::shared_ptr<TransitionBase>)>;

    // The scene loaded in place of the old one while the curtain is closed.
    static constexpr const char* kEmptyScene = "Empty";

    SceneTransition();
    ~SceneTransition() override;
    std::string_view typeName() const override { return "SceneTransition"; }
    std::shared_ptr<platform::Component> Clone() const override;

    // The component created last (nullptr once it is gone).
    static SceneTransition* Instance() { return instance_; }

    // The fade curtain: a UI element with an image, cloned for every fade.
    platform::Ref<platform::GameObject> FadeTransitionGo;

    // Returns after the first step (touch off, the closing animation started). A missing trans is
    // a misuse (std::runtime_error).
    void Transition(const std::string& sceneName, std::shared_ptr<TransitionBase> trans, Handler onClearOldSceneData,
                    LoadHandler onLoadNewSceneData, Handler onComplete, bool bRecycleRes);
    bool isTransitioning() const { return running_; }
    // Ends the running transition now: none of its remaining steps runs, its curtain instance is
    // destroyed and touch comes back. Nothing happens when none runs.
    void Abort();
    // True for the host's own transition (CreateBuiltInSceneTransition).
    bool isBuiltIn() const { return builtIn_; }

    void SetTouchSwitch(std::function<void(bool)> enableTouch) { touchSwitch_ = std::move(enableTouch); }
    void SetCurtainCanvas(platform::Transform* canvas);
    void SetCurtainCanvasProvider(std::function<platform::Transform*()> provider) { canvas_ = std::move(provider); }
    // The canvas fades attach to; throws std::runtime_error when there is none.
    platform::Transform& CurtainCanvas() const;
    // Called with bRecycleRes after the asset cache is dropped; without one, the script host's
    // Lua state gets a full collection.
    void SetGarbageCollector(std::function<void()> collect) { collect_ = std::move(collect); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    platform::Task run(std::string sceneName, std::shared_ptr<TransitionBase> trans, Handler onClear,
                       LoadHandler onLoad, Handler onComplete, bool recycle);
    void enableTouch(bool on);
    void dropCurtain(bool now = false);
    void finished();

    friend platform::GameObject* CreateBuiltInSceneTransition();

    std::function<void(bool)> touchSwitch_;
    std::function<platform::Transform*()> canvas_;
    std::function<void()> collect_;
    platform::Ref<platform::EventSystem> disabledEvents_;
    std::shared_ptr<TransitionBase> current_;  // the running transition's curtain
    platform::TaskHandle task_;
    bool running_ = false;
    bool touchOff_ = false;
    bool builtIn_ = false;
    bool retire_ = false;  // a built-in one replaced while it ran: goes when its transition ends
    platform::Ref<SceneTransition> replaces_;  // the built-in one this one replaces, until Awake

    static inline SceneTransition* instance_ = nullptr;
};

// The host's own transition on an object "SceneTransition" kept across loads, with the curtain
// "Curtain" (an inactive, full-screen black Image) as its FadeTransitionGo; fades go to the UI
// root's transition canvas. Nothing is made (nullptr) when a SceneTransition exists already.
platform::GameObject* CreateBuiltInSceneTransition();

}  // namespace tavimoor
