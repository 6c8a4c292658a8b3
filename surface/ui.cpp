// The user interface as scripts see it: the window manager, the table view, the safe-area fitting
// and the background decorations, scene transitions behind a curtain, the touch relay, and the
// effect player and the log viewer (reached reflectively).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "surface/Registrations.h"
#include "ui/FadeTransition.h"
#include "ui/LogViewer.h"
#include "ui/SEPlay.h"
#include "ui/SceneTransition.h"
#include "ui/TouchListener.h"
#include "ui/TransitionBase.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIBase.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"

namespace tavimoor::surface {

// Binds the user interface types to the script host in one pass. Types come before the entries
// that build on them: eCanvasLayer before sUIInfo, whose constructor takes it, and TransitionBase
// before FadeTransition, which derives from it.
void RegisterUi(bind::Module& host) {
    // This object is not used by name again; what counts is its lifetime. As a named local it
    // lives until the function returns, so the registrations below all happen while it exists.
    // Written as an unnamed temporary it would be destroyed at the end of this statement.
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    // The script name carries the UIManager prefix, although the C++ enum is used here without
    // one. Scripts refer to the values by these strings, so renaming a string breaks them even
    // when the C++ side still compiles.
    host.Enum<eCanvasLayer>("UIManager.eCanvasLayer",
                            {{"Bottom", eCanvasLayer::Bottom}, {"Middle", eCanvasLayer::Middle}, {"Top", eCanvasLayer::Top}});
    // The first two constructor arguments are both strings, so the type check cannot catch a
    // caller that swaps them. The fields stay writable after construction.
    host.Class<sUIInfo>("UIManager.sUIInfo")
        .Constructor<std::string, std::string, eCanvasLayer>()
        .Field("UIType", &sUIInfo::UIType)
        .Field("TemplatePath", &sUIInfo::TemplatePath)
        .Field("CanvasLayer", &sUIInfo::CanvasLayer);
    // Windows and cells are handled by parallel functions, such as Register and IsRegist beside
    // RegisterCell and IsRegistCell. The dictionaries are bound as fields as well, so a script can
    // reach them without going through those functions; a change to their key or value types
    // therefore changes the script surface.
    host.Class<UIManager>("UIManager")
        .Base<Behaviour>()
        .StaticProperty("Instance", &UIManager::Instance)
        .Function("EnableTouch", &UIManager::EnableTouch)
        .Function("Register", &UIManager::Register)
        .Function("IsRegist", &UIManager::IsRegist)
        .Function("Show", &UIManager::Show)
        .Function("Close", &UIManager::Close)
        .Function("CloseAll", &UIManager::CloseAll)
        .Function("Get", &UIManager::Get)
        .Function("RegisterCell", &UIManager::RegisterCell)
        .Function("IsRegistCell", &UIManager::IsRegistCell)
        .Function("CreateCell", &UIManager::CreateCell)
        .Field("Camera_UI", &UIManager::Camera_UI)
        .Field("Canvas_SceneTransition", &UIManager::Canvas_SceneTransition)
        .Field("Canvas_Top", &UIManager::Canvas_Top)
        .Field("Canvas_Middle", &UIManager::Canvas_Middle)
        .Field("Canvas_Bottom", &UIManager::Canvas_Bottom)
        .Field("InputDispatcher", &UIManager::InputDispatcher)
        .Field("uiInfoDic", &UIManager::uiInfoDic)
        .Field("uiDic", &UIManager::uiDic)
        .Field("cellInfoDic", &UIManager::cellInfoDic);
    host.Class<UIBase>("UIBase")
        .Base<Behaviour>()
        .Function("Init", &UIBase::Init)
        .Function("Clean", &UIBase::Clean)
        .Field("info", &UIBase::info)
        .Field("luaScript", &UIBase::luaScript);
    // CellCount is a property because writing it must run SetCellCount, and IsLoadFinish has a
    // getter alone. The last three members are read-only: scripts may watch activityCellCount,
    // curIdx and newIdx, but the control keeps them itself. The layout inputs, such as cellSize
    // and startAxis, remain writable.
    host.Class<UITableViewControl>("UITableViewControl")
        .Base<Behaviour>()
        .Function("Init", &UITableViewControl::Init)
        .Function("GetCell", &UITableViewControl::GetCell)
        .Function("GetActivityCells", &UITableViewControl::GetActivityCells)
        .Function("ReloadData", &UITableViewControl::ReloadData)
        .Function("AddData", &UITableViewControl::AddData)
        .Property("CellCount", &UITableViewControl::CellCount, &UITableViewControl::SetCellCount)
        .Property("IsLoadFinish", &UITableViewControl::IsLoadFinish)
        .Field("cellSize", &UITableViewControl::cellSize)
        .Field("startAxis", &UITableViewControl::startAxis)
        .Field("cellTemplate", &UITableViewControl::cellTemplate)
        .Field("content", &UITableViewControl::content)
        .ReadOnlyField("activityCellCount", &UITableViewControl::activityCellCount)
        .ReadOnlyField("curIdx", &UITableViewControl::curIdx)
        .ReadOnlyField("newIdx", &UITableViewControl::newIdx);

    // Reached reflectively: not part of the generated surface, the same members.
    host.Reflect<UIAutoInSafeArea>("UIAutoInSafeArea").Base<Behaviour>().Function("DoIt", &UIAutoInSafeArea::DoIt);
    // The two values are exposed differently. A script can assign speed directly or call SetSpeed,
    // whereas rotation_z can be read but not assigned, which leaves SetRotation_z as the function
    // offered for it.
    host.Reflect<UIComponent_BGAnim>("UIComponent_BGAnim")
        .Base<Behaviour>()
        .Field("speed", &UIComponent_BGAnim::speed)
        .ReadOnlyField("rotation_z", &UIComponent_BGAnim::rotation_z)
        .Function("SetSpeed", &UIComponent_BGAnim::SetSpeed)
        .Function("SetRotation_z", &UIComponent_BGAnim::SetRotation_z)
        .Function("BGMove", &UIComponent_BGAnim::BGMove);
    // curIdx is a static member, so one index is shared by all UIComponent_BGColor objects, and a
    // script that writes it affects them all. The target and the colors belong to each object.
    host.Reflect<UIComponent_BGColor>("UIComponent_BGColor")
        .Base<Behaviour>()
        .Field("target", &UIComponent_BGColor::target)
        .Field("colors", &UIComponent_BGColor::colors)
        .StaticField("curIdx", &UIComponent_BGColor::curIdx);

    // Called from a script, an animation runs as a frame task of the SceneTransition component.
    auto start = [](TransitionBase& t, bool close) {
        // Asking for the instance at call time means that a component created or replaced after
        // registration is still found.
        SceneTransition* st = SceneTransition::Instance();
        // Without the component there is nothing to carry the frame task, so the call fails with a
        // message before an animation is created.
        if (!st) throw std::runtime_error("TransitionBase: there is no SceneTransition to run the animation");
        // The conditional evaluates one branch, so CloseCurtainAnim never creates the opening
        // animation, nor OpenCurtainAnim the closing one. The task belongs to the SceneTransition,
        // not to the transition object t.
        return st->StartTask(close ? t.RunCloseCurtain() : t.RunOpenCurtain());
    };
    // The two functions differ just in the flag they hand to start. It is captured by value, since
    // a reference to the local would dangle once registration has returned.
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
    // Constructed with two floats and a bool, in that order. The durations and callbacks are
    // reached through the TransitionBase binding.
    host.Class<FadeTransition>("FadeTransition")
        .Base<TransitionBase>()
        .Constructor<float, float, bool>();

    // The wrapper exists for the trailing arguments: C++ wants concrete handlers and a bool, while
    // a script may omit them. Instance is wrapped in a lambda too, so each read asks for the
    // current component.
    host.Class<SceneTransition>("SceneTransition")
        .Base<Behaviour>()
        .StaticProperty("Instance", [] { return SceneTransition::Instance(); })
        .Function("Transition", [](SceneTransition& st, const std::string& sceneName, std::shared_ptr<TransitionBase> trans,
                                   std::optional<SceneTransition::Handler> onClear,
                                   std::optional<SceneTransition::LoadHandler> onLoad,
                                   std::optional<SceneTransition::Handler> onComplete, std::optional<bool> recycle) {
            // Omitted arguments get their defaults here. For example, a call that gives onClear
            // and nothing after it passes that handler, then null for onLoad and onComplete, and
            // false for recycle.
            st.Transition(sceneName, std::move(trans), onClear.value_or(nullptr), onLoad.value_or(nullptr),
                          onComplete.value_or(nullptr), recycle.value_or(false));
        })
        .Property("isTransitioning", &SceneTransition::isTransitioning)
        // Where fade curtains go until the UI manager's transition canvas is wired in.
        .Function("SetCurtainCanvas", [](SceneTransition& st, Transform* canvas) { st.SetCurtainCanvas(canvas); })
        .Field("FadeTransitionGo", &SceneTransition::FadeTransitionGo);

    // The functions and the callback fields are separate entries with separate names, so a script
    // can call Click and also set OnClick. All six events follow this pattern.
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

    // Showing and hiding can be done by Show, Hide and Toggle or by assigning visible, which calls
    // SetVisible. Capacity needs lambdas because the C++ side counts in size_t and scripts in
    // int32_t.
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
                      // Refuses zero and negative numbers while the value is still signed. After
                      // the conversion below a negative number would look like a huge valid
                      // capacity.
                      if (n < 1) throw std::runtime_error("LogViewer.capacity must be at least 1");
                      // The value is at least 1 at this point, so the cast to the unsigned type
                      // keeps it unchanged.
                      v.SetCapacity(static_cast<size_t>(n));
                  })
        .Field("panel", &LogViewer::panel);
    host.Reflect<LogViewerButtonDrag>("LogViewerButtonDrag").Base<Behaviour>().Field("camera", &LogViewerButtonDrag::camera);
}

}  // namespace tavimoor::surface
