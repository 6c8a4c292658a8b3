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
//   * A callback or curtain animation that raises: the task ends there (logged by the frame loop;
//     the curtain stays and touch stays off), and a later Transition may start again.
//   * The component destroyed mid-transition: its task goes with it and touch is switched back on.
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

    void SetTouchSwitch(std::function<void(bool)> enableTouch) { touchSwitch_ = std::move(enableTouch); }
    void SetCurtainCanvas(platform::Transform* canvas);
    void SetCurtainCanvasProvider(std::function<platform::Transform*()> provider) { canvas_ = std::move(provider); }
    // The canvas fades attach to; throws std::runtime_error when there is none.
    platform::Transform& CurtainCanvas() const;
    // Called with bRecycleRes after the asset cache is dropped; without one, the script host's
    // Lua state gets a full collection.
    void SetGarbageCollector(std::function<void()> collect) { collect_ = std::move(collect); }

protected:
    void OnDestroy() override;

private:
    platform::Task run(std::string sceneName, std::shared_ptr<TransitionBase> trans, Handler onClear,
                       LoadHandler onLoad, Handler onComplete, bool recycle);
    void enableTouch(bool on);

    std::function<void(bool)> touchSwitch_;
    std::function<platform::Transform*()> canvas_;
    std::function<void()> collect_;
    platform::Ref<platform::EventSystem> disabledEvents_;
    bool running_ = false;
    bool touchOff_ = false;

    static inline SceneTransition* instance_ = nullptr;
};

}  // namespace tavimoor
