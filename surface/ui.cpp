// The user interface as scripts see it: the window manager, the table view, script components, and
// the engine's UI kinds (rect transforms, canvases, cameras, widgets with their events, layout
// groups, group alpha, the event system, the screen, input with touches and the input queue).
#include "config/UIImageLanguage.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Dropdown.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Graphic.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Input.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Selectable.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/world/RectTransform.h"
#include "script/LuaBehaviour.h"
#include "surface/Registrations.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"

namespace tavimoor::surface {

namespace {

using namespace platform;

// An event with its listeners; AddListener answers an id for RemoveListener.
template <class... A>
void RegisterEvent(bind::Module& host, std::string_view name) {
    using E = Event<A...>;
    host.Class<E>(name)
        .Function("AddListener", [](E& e, typename E::Listener l) {
            if (!l) throw std::runtime_error("AddListener needs a function");
            return static_cast<int32_t>(e.AddListener(std::move(l)));
        })
        .Function("RemoveListener", [](E& e, int32_t id) { e.RemoveListener(id); })
        .Function("RemoveAllListeners", [](E& e) { e.RemoveAllListeners(); })
        .Function("Invoke", [](const E& e, A... args) { e.Invoke(args...); });
}

std::vector<Vector3> corners(const std::array<Vector3, 4>& a) { return {a.begin(), a.end()}; }

void RegisterEngineUi(bind::Module& host) {
    host.Enum<RectAxis>("RectTransform.Axis", {{"Horizontal", RectAxis::Horizontal}, {"Vertical", RectAxis::Vertical}});
    host.Enum<RectEdge>("RectTransform.Edge",
                        {{"Left", RectEdge::Left}, {"Right", RectEdge::Right}, {"Top", RectEdge::Top}, {"Bottom", RectEdge::Bottom}});
    host.Class<RectTransform>("RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Function("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Function("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge)
        .Function("GetLocalCorners", [](const RectTransform& r) { return corners(r.GetLocalCorners()); })
        .Function("GetWorldCorners", [](const RectTransform& r) { return corners(r.GetWorldCorners()); })
        .Function("ForceUpdateRectTransform", &RectTransform::ForceUpdateRectTransform);
    // Sibling order, which windows and lists use.
    host.Class<Transform>("Transform")
        .Function("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Function("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Function("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Function("SetAsLastSibling", &Transform::SetAsLastSibling);

    host.Class<Sprite>("Sprite")
        .Base<Asset>()
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("width", &Sprite::width)
        .Property("height", &Sprite::height);

    host.Class<Camera>("Camera")
        .Base<Behaviour>()
        .StaticProperty("main", &Camera::main)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::rect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect)
        .Function("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Function("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Function("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Function("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Function("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Function("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .Function("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Function("ViewportPointToRay", &Camera::ViewportPointToRay);

    host.Enum<CanvasRenderMode>("RenderMode", {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay},
                                               {"ScreenSpaceCamera", CanvasRenderMode::ScreenSpaceCamera},
                                               {"WorldSpace", CanvasRenderMode::WorldSpace}});
    host.Class<Canvas>("Canvas")
        .Base<Behaviour>()
        .Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("renderLayer", &Canvas::renderLayer)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .Property("effectiveScaleFactor", &Canvas::effectiveScaleFactor);
    host.Class<GroupAlpha>("GroupAlpha")
        .Base<Behaviour>()
        .Field("alpha", &GroupAlpha::alpha)
        .Field("interactable", &GroupAlpha::interactable)
        .Field("blocksRaycasts", &GroupAlpha::blocksRaycasts)
        .Field("ignoreParentGroups", &GroupAlpha::ignoreParentGroups);

    RegisterEvent<>(host, "UIEvent");
    RegisterEvent<int>(host, "UIEvent_Int");
    RegisterEvent<bool>(host, "UIEvent_Bool");
    RegisterEvent<float>(host, "UIEvent_Float");
    RegisterEvent<Vector2>(host, "UIEvent_Vector2");
    RegisterEvent<const std::string&>(host, "UIEvent_String");

    host.Class<Graphic>("Graphic")
        .Base<Behaviour>()
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("canvas", &Graphic::canvas)
        .Function("SetNativeSize", &Graphic::SetNativeSize);
    host.Class<MaskableGraphic>("MaskableGraphic").Base<Graphic>().Field("maskable", &MaskableGraphic::maskable);
    host.Class<Image>("Image")
        .Base<MaskableGraphic>()
        .Field("sprite", &Image::sprite)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
    host.Class<RawImage>("RawImage").Base<MaskableGraphic>().Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
    host.Class<TextGraphic>("TextGraphic")
        .Base<MaskableGraphic>()
        .Field("text", &TextGraphic::text)
        .Field("fontSize", &TextGraphic::fontSize)
        .Field("lineSpacing", &TextGraphic::lineSpacing)
        .Field("font", &TextGraphic::font);
    host.Class<Text>("Text").Base<TextGraphic>();
    host.Class<RichTextLabel>("RichTextLabel").Base<TextGraphic>().Field("enableWordWrapping", &RichTextLabel::enableWordWrapping);

    host.Class<Selectable>("Selectable")
        .Base<Behaviour>()
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Function("IsInteractable", &Selectable::IsInteractable);
    host.Class<Button>("Button").Base<Selectable>().Field("onClick", &Button::onClick).Function("Press", &Button::Press);
    host.Class<Toggle>("Toggle")
        .Base<Selectable>()
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("graphic", &Toggle::graphic)
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
        .Function("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
        .Property("group", &Toggle::group, &Toggle::SetGroup);
    host.Class<ToggleGroup>("ToggleGroup")
        .Base<Behaviour>()
        .Function("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff)
        .Function("AnyTogglesOn", &ToggleGroup::AnyTogglesOn);
    host.Class<Slider>("Slider")
        .Base<Selectable>()
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Property("minValue", &Slider::minValue, [](Slider& s, float v) { s.SetRange(v, std::max(v, s.maxValue())); })
        .Property("maxValue", &Slider::maxValue, [](Slider& s, float v) { s.SetRange(s.minValue(), v); })
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property("value", &Slider::value, &Slider::SetValue)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Function("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
    host.Class<Dropdown::OptionData>("Dropdown.OptionData")
        .Constructor([](std::optional<std::string> text, std::shared_ptr<Sprite> image) {
            return Dropdown::OptionData{text.value_or(std::string()), std::move(image)};
        })
        .Constructor([](std::optional<std::string> text) { return Dropdown::OptionData{text.value_or(std::string()), nullptr}; })
        .Field("text", &Dropdown::OptionData::text)
        .Field("image", &Dropdown::OptionData::image);
    host.Class<Dropdown>("Dropdown")
        .Base<Selectable>()
        .Field("options", &Dropdown::options)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Property("value", &Dropdown::value, &Dropdown::SetValue)
        .Function("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Function("AddOptions", &Dropdown::AddOptions)
        .Function("ClearOptions", &Dropdown::ClearOptions)
        .Function("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Function("Show", &Dropdown::Show)
        .Function("Hide", &Dropdown::Hide);
    host.Class<InputField>("InputField")
        .Base<Selectable>()
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Field("textComponent", &InputField::textComponent)
        .Field("readOnly", &InputField::readOnly)
        .Property("contentType", [](const InputField& f) { return static_cast<int32_t>(f.contentType); },
                  [](InputField& f, int32_t t) {
                      if (t < 0 || t > static_cast<int32_t>(InputField::ContentType::Pin)) throw std::runtime_error("no such content type");
                      f.contentType = static_cast<InputField::ContentType>(t);
                  })
        .Property("text", [](const InputField& f) { return f.text(); }, &InputField::SetText)
        .Function("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Property("characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit)
        .Property("isFocused", &InputField::isFocused)
        .Function("ActivateInputField", &InputField::ActivateInputField)
        .Function("DeactivateInputField", &InputField::DeactivateInputField);
    host.Class<RichInputField>("RichInputField").Base<InputField>();

    host.Enum<ScrollView::MovementType>("ScrollView.MovementType", {{"Unrestricted", ScrollView::MovementType::Unrestricted},
                                                                    {"Elastic", ScrollView::MovementType::Elastic},
                                                                    {"Clamped", ScrollView::MovementType::Clamped}});
    host.Class<ScrollView>("ScrollView")
        .Base<Behaviour>()
        .Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("movementType", &ScrollView::movementType)
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Field("onValueChanged", &ScrollView::onValueChanged)
        .Property("velocity", &ScrollView::velocity, &ScrollView::SetVelocity)
        .Function("StopMovement", &ScrollView::StopMovement)
        .Property("normalizedPosition", &ScrollView::normalizedPosition, &ScrollView::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition, &ScrollView::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition, &ScrollView::SetVerticalNormalizedPosition);
    host.Class<RectMask>("RectMask").Base<Behaviour>().Property("clipRect", &RectMask::clipRect);

    host.Class<LayoutGroup>("LayoutGroup").Base<Behaviour>().Function("SetDirty", &LayoutGroup::SetDirty);
    host.Class<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", &HorizontalOrVerticalLayoutGroup::spacing, &HorizontalOrVerticalLayoutGroup::SetSpacing)
        .Property("childControlWidth", &HorizontalOrVerticalLayoutGroup::controlChildWidth, &HorizontalOrVerticalLayoutGroup::SetControlChildWidth)
        .Property("childControlHeight", &HorizontalOrVerticalLayoutGroup::controlChildHeight, &HorizontalOrVerticalLayoutGroup::SetControlChildHeight)
        .Property("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth)
        .Property("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight)
        .Property("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement,
                  &HorizontalOrVerticalLayoutGroup::SetReverseArrangement);
    host.Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    host.Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    host.Class<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize)
        .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing);

    host.Class<PointerEventData>("PointerEventData")
        .ReadOnlyField("pointerId", &PointerEventData::pointerId)
        .ReadOnlyField("position", &PointerEventData::position)
        .ReadOnlyField("delta", &PointerEventData::delta)
        .ReadOnlyField("pressPosition", &PointerEventData::pressPosition)
        .ReadOnlyField("scrollDelta", &PointerEventData::scrollDelta)
        .ReadOnlyField("dragging", &PointerEventData::dragging)
        .ReadOnlyField("pointerPress", &PointerEventData::pointerPress)
        .ReadOnlyField("pointerDrag", &PointerEventData::pointerDrag)
        .ReadOnlyField("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast);
    host.Class<EventSystem>("EventSystem")
        .Base<Behaviour>()
        .StaticProperty("current", &EventSystem::current)
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("longPressDuration", &EventSystem::longPressDuration)
        .StaticFunction("IsPointerOverUI", &EventSystem::IsPointerOverUI)
        .Function("IsPointerOverGameObject", [](const EventSystem& e, std::optional<int32_t> id) { return e.IsPointerOverGameObject(id.value_or(-1)); })
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Function("SetSelectedGameObject", &EventSystem::SetSelectedGameObject);

    host.Class<Screen>("Screen")
        .StaticProperty("width", &Screen::width)
        .StaticProperty("height", &Screen::height)
        .StaticProperty("safeArea", &Screen::safeArea);

    host.Enum<TouchPhase>("TouchPhase", {{"Began", TouchPhase::Began}, {"Moved", TouchPhase::Moved}, {"Stationary", TouchPhase::Stationary},
                                         {"Ended", TouchPhase::Ended}, {"Canceled", TouchPhase::Canceled}});
    host.Enum<InputKey>("InputKey", {{"Submit", InputKey::Submit}, {"Backspace", InputKey::Backspace}, {"Cancel", InputKey::Cancel}});
    host.Class<Touch>("Touch")
        .ReadOnlyField("fingerId", &Touch::fingerId)
        .ReadOnlyField("position", &Touch::position)
        .ReadOnlyField("deltaPosition", &Touch::deltaPosition)
        .ReadOnlyField("phase", &Touch::phase);
    // The state after this frame's events, and the queue that headless runs drive (the events
    // reach the event system at the next frame's input phase).
    host.Class<Input>("Input")
        .StaticProperty("mousePosition", [] { Vector2 p = Input::mousePosition(); return Vector3{p.x, p.y, 0}; })
        .StaticProperty("mousePresent", &Input::mousePresent)
        .StaticFunction("GetMouseButton", &Input::GetMouseButton)
        .StaticFunction("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .StaticFunction("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticProperty("touchSupported", &Input::touchSupported)
        .StaticFunction("GetTouch", &Input::GetTouch)
        .StaticProperty("inputString", [] { return Input::inputString(); })
        .StaticFunction("PushMouseMove", &Input::PushMouseMove)
        .StaticFunction("PushMouseDown", [](Vector2 p, std::optional<int32_t> b) { Input::PushMouseDown(p, b.value_or(0)); })
        .StaticFunction("PushMouseUp", [](Vector2 p, std::optional<int32_t> b) { Input::PushMouseUp(p, b.value_or(0)); })
        .StaticFunction("PushScroll", &Input::PushScroll)
        .StaticFunction("PushTouch", &Input::PushTouch)
        .StaticFunction("PushText", &Input::PushText)
        .StaticFunction("PushKey", &Input::PushKey)
        .StaticProperty("queuedCount", [] { return static_cast<int32_t>(Input::queuedCount()); });
}

}  // namespace

void RegisterUi(bind::Module& host) {
    RegisterEngineUi(host);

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
