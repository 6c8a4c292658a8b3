// The user interface as scripts see it: the window manager, the table view, script components,
// the safe-area fitting, the background decorations and the localized images.
#include "config/UIImageLanguage.h"
#include "script/LuaBehaviour.h"
#include "surface/Registrations.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"

namespace tavimoor::surface {

void RegisterUi(bind::Module& host) {
    using namespace platform;

    host.Enum<eCanvasLayer>("UIManager.eCanvasLayer",
                            {{"Bottom", eCanvasLayer::Bottom}, {"Middle", eCanvasLayer::Middle}, {"Top", eCanvasLayer::Top}});
    host.Class<sUIInfo>("UIManager.sUIInfo")
        .Constructor<std::string, std::string, eCanvasLayer>()
        .Field("UIType", &sUIInfo::UIType)
        .Field("TemplatePath", &sUIInfo::TemplatePath)
        .Field("CanvasLayer", &sUIInfo::CanvasLayer);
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

    host.Enum<eInjectionType>("eInjectionType", {
        {"Choose", eInjectionType::Choose}, {"ESceneObject", eInjectionType::ESceneObject}, {"ERectLayout", eInjectionType::ERectLayout},
        {"EButton", eInjectionType::EButton}, {"ESlider", eInjectionType::ESlider}, {"EText", eInjectionType::EText},
        {"ERichText", eInjectionType::ERichText}, {"EImage", eInjectionType::EImage}, {"ETextureImage", eInjectionType::ETextureImage},
        {"EInputField", eInjectionType::EInputField}, {"ERichInputField", eInjectionType::ERichInputField},
        {"EScrollView", eInjectionType::EScrollView}, {"ESprite", eInjectionType::ESprite}, {"EDropdown", eInjectionType::EDropdown},
        {"EToggle", eInjectionType::EToggle}, {"EVideoPlayer", eInjectionType::EVideoPlayer}, {"ECanvas", eInjectionType::ECanvas},
        {"EAlphaGroup", eInjectionType::EAlphaGroup}, {"ESkeletonGraphic", eInjectionType::ESkeletonGraphic},
        {"EHorizontalLayout", eInjectionType::EHorizontalLayout}, {"EAnimation", eInjectionType::EAnimation},
        {"ELight2D", eInjectionType::ELight2D}, {"ESkeletonAnimation", eInjectionType::ESkeletonAnimation},
        {"ESkeletonAnimator", eInjectionType::ESkeletonAnimator}});
    host.Class<InjectionInfo>("InjectionInfo")
        .Constructor([](eInjectionType type, std::string name, std::shared_ptr<Object> obj) {
            return std::make_shared<InjectionInfo>(type, std::move(name), Ref<Object>(std::move(obj)));
        })
        .Field("type", &InjectionInfo::type)
        .Field("name", &InjectionInfo::name)
        .Field("obj", &InjectionInfo::obj);
    host.Class<LuaBehaviour>("LuaBehaviour")
        .Base<Behaviour>()
        .Function("Injection", &LuaBehaviour::Injection)
        .Property("LuaInst", &LuaBehaviour::LuaInst)
        .Field("injectionList", &LuaBehaviour::injectionList);

    // Reached reflectively: not part of the generated surface, the same members.
    host.Reflect<UIAutoInSafeArea>("UIAutoInSafeArea").Base<Behaviour>().Function("DoIt", &UIAutoInSafeArea::DoIt);
    host.Reflect<UIComponent_BGAnim>("UIComponent_BGAnim")
        .Base<Behaviour>()
        .Field("speed", &UIComponent_BGAnim::speed)
        .ReadOnlyField("rotation_z", &UIComponent_BGAnim::rotation_z)
        .Function("SetSpeed", &UIComponent_BGAnim::SetSpeed)
        .Function("SetRotation_z", &UIComponent_BGAnim::SetRotation_z)
        .Function("BGMove", &UIComponent_BGAnim::BGMove);
    host.Reflect<UIComponent_BGColor>("UIComponent_BGColor")
        .Base<Behaviour>()
        .Field("target", &UIComponent_BGColor::target)
        .Field("colors", &UIComponent_BGColor::colors)
        .StaticField("curIdx", &UIComponent_BGColor::curIdx);
    host.Class<UIImageLanguageInfo>("UIImageLanguageInfo")
        .Constructor<int32_t, std::shared_ptr<Sprite>>()
        .Field("languageType", &UIImageLanguageInfo::languageType)
        .Field("sprite", &UIImageLanguageInfo::sprite);
    host.Reflect<UIImageLanguage>("UIImageLanguage")
        .Base<Behaviour>()
        .Field("infoList", &UIImageLanguage::infoList)
        .Function("GetEnableList", &UIImageLanguage::GetEnableList)
        .Function("GetEnableLangType", &UIImageLanguage::GetEnableLangType);
}

}  // namespace tavimoor::surface
