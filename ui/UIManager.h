#pragma once
// The window registry: scripts register each window type once (template path and layer), then open
// and close windows by type name. A window is made from its template on its first Show, kept while
// open and destroyed (at the end of the frame) on Close. Cell templates for lists are registered
// and instantiated here too. The manager also holds the UI root's camera, the three window canvases,
// the scene-transition canvas and the UI input dispatcher object.
//
// A template that is missing, or whose root carries no UIBase, raises to the caller of Show or
// CreateCell and leaves nothing registered as open and nothing in the scene.
#include <map>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "ui/UIBase.h"
#include "ui/UIInfo.h"

namespace tavimoor {

class UIManager : public platform::Behaviour {
public:
    using eCanvasLayer = tavimoor::eCanvasLayer;
    using sUIInfo = tavimoor::sUIInfo;

    UIManager();
    ~UIManager() override;
    std::string_view typeName() const override { return "UIManager"; }

    // The manager created last (nullptr once it is gone).
    static UIManager* Instance() { return instance_; }

    platform::Ref<platform::Camera> Camera_UI;
    platform::Ref<platform::Canvas> Canvas_SceneTransition;
    platform::Ref<platform::Canvas> Canvas_Top;
    platform::Ref<platform::Canvas> Canvas_Middle;
    platform::Ref<platform::Canvas> Canvas_Bottom;
    platform::Ref<platform::GameObject> InputDispatcher;

    std::map<std::string, sUIInfo> uiInfoDic;
    std::map<std::string, platform::Ref<UIBase>> uiDic;
    std::map<std::string, std::string> cellInfoDic;

    // The first registration of a type stays.
    void Register(const sUIInfo& info);
    bool IsRegist(const std::string& uiType) const;
    // The open window, else a new one from the template, attached as the last child of its layer's
    // canvas (any other layer: a scene root), info copied, Init called. Throws std::runtime_error
    // for an unregistered type, a missing template or one without UIBase at its root; when Init
    // raises, the new window is taken down again (destroyed, not open) and the error passed on.
    UIBase* Show(const std::string& uiType);
    // Clean, then destroy at the end of the frame; a type that is not open is ignored.
    void Close(const std::string& uiType);
    void CloseAll();
    UIBase* Get(const std::string& uiType) const;

    void RegisterCell(const std::string& cellType, const std::string& templatePath);
    bool IsRegistCell(const std::string& cellType) const;
    // A new, unparented, untracked cell after its Init. Throws like Show.
    UIBase* CreateCell(const std::string& cellType);

    void EnableTouch(bool enable);

private:
    // The template's root UIBase after instantiating it under parent; throws before creating
    // anything when the template is missing or its root has no UIBase.
    UIBase* instantiate(const std::string& what, const std::string& path, platform::Transform* parent);
    platform::Canvas* canvasOf(eCanvasLayer layer) const;

    static inline UIManager* instance_ = nullptr;
};

// Makes UIManager, UIBase, UITableViewControl, UIAutoInSafeArea, UIComponent_BGAnim and
// UIComponent_BGColor known to templates and scenes (fields in docs/content.md).
void RegisterUiComponents();

}  // namespace tavimoor
