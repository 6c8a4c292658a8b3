// The widgets: cameras, canvases, group alpha, widget events, graphics (images, texts, charts),
// selectables (buttons, toggles, sliders, dropdowns, input fields), scroll views, masks, layout
// groups, pointer events and the event system, the screen (with its capture), input with touches
// and the input queue, and the gesture kit with its recognizers.
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/Dropdown.h"
#include "platform/widgets/Event.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/GestureKit.h"
#include "platform/widgets/Graphic.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Input.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Selectable.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/TextGraphic.h"
#include "render/ScreenCapture.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// An event with its listeners; AddListener answers an id for RemoveListener.
template <class... A>
void registerEvent(bind::Module& host, std::string_view name) {
    using E = platform::Event<A...>;
    host.Class<E>(name)
        .Function("AddListener", [](E& e, typename E::Listener l) {
            if (!l) throw std::runtime_error("AddListener needs a function");
            return static_cast<int32_t>(e.AddListener(std::move(l)));
        })
        .Function("RemoveListener", [](E& e, int32_t id) { e.RemoveListener(id); })
        .Function("RemoveAllListeners", [](E& e) { e.RemoveAllListeners(); })
        .Function("Invoke", [](const E& e, A... args) { e.Invoke(args...); });
}

}  // namespace

void RegisterPlatformWidgets(bind::Module& host) {
    const bind::FiniteNumbers finite(host);
    using namespace platform;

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

    registerEvent<>(host, "UIEvent");
    registerEvent<int>(host, "UIEvent_Int");
    registerEvent<bool>(host, "UIEvent_Bool");
    registerEvent<float>(host, "UIEvent_Float");
    registerEvent<Vector2>(host, "UIEvent_Vector2");
    registerEvent<const std::string&>(host, "UIEvent_String");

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

    host.Class<ChartSeries>("ChartSeries")
        .Constructor<>()
        .Field("name", &ChartSeries::name)
        .Field("values", &ChartSeries::values)
        .Field("lineColor", &ChartSeries::lineColor)
        .Field("fillColor", &ChartSeries::fillColor);
    host.Class<BaseChart>("BaseChart")
        .Base<Graphic>()
        .Field("series", &BaseChart::series)
        .Field("maximum", &BaseChart::maximum)
        .Field("axisLabels", &BaseChart::axisLabels)
        .Field("axisColor", &BaseChart::axisColor)
        .Field("labelColor", &BaseChart::labelColor)
        .Field("labelFontSize", &BaseChart::labelFontSize)
        .Property("effectiveMaximum", &BaseChart::effectiveMaximum)
        .Function("SetValues", [](BaseChart& c, int32_t index, const std::vector<float>& values) {
            if (index < 0) throw std::runtime_error("BaseChart.SetValues: a negative series index");
            c.SetValues(static_cast<size_t>(index), values);
        });
    host.Class<RadarChart>("RadarChart")
        .Base<BaseChart>()
        .Field("ringCount", &RadarChart::ringCount)
        .Field("radiusFraction", &RadarChart::radiusFraction)
        .Property("axisCount", &RadarChart::axisCount);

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
        .StaticProperty("safeArea", &Screen::safeArea)
        // Screen.Capture("shots/park.png"): the picture of this frame, taken once it is laid out,
        // into the data directory; returns the full path of the file. A path leaving the directory
        // raises.
        .StaticFunction("Capture", [](const std::string& path) { return render::ScreenCapture::Request(path).string(); });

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

    host.Enum<GestureState>("GestureKit.GestureState", {{"Possible", GestureState::Possible},
                                                        {"Began", GestureState::Began},
                                                        {"Changed", GestureState::Changed},
                                                        {"Ended", GestureState::Ended},
                                                        {"Canceled", GestureState::Canceled},
                                                        {"Recognized", GestureState::Recognized}});
    host.Class<GestureKit>("GestureKit")
        .StaticProperty("enabled", [] { return GestureKit::Instance().enabled; },
                        [](bool on) { GestureKit::Instance().enabled = on; })
        .StaticFunction("Add", [](std::shared_ptr<GestureRecognizer> r) { GestureKit::Instance().Add(std::move(r)); })
        .StaticFunction("Remove", [](const GestureRecognizer& r) { GestureKit::Instance().Remove(r); })
        .StaticFunction("Clear", [] { GestureKit::Instance().Clear(); });
    host.Class<GestureRecognizer>("GestureKit.Recognizer")
        .Field("enabled", &GestureRecognizer::enabled)
        .Property("state", &GestureRecognizer::state)
        .Property("position", &GestureRecognizer::position)
        .Property("pointerId", &GestureRecognizer::pointerId);
    host.Class<AnyTouchRecognizer>("GestureKit.AnyTouchRecognizer")
        .Base<GestureRecognizer>()
        .Constructor([] { return std::make_shared<AnyTouchRecognizer>(); })
        .Field("OnTouch", &AnyTouchRecognizer::OnTouch)
        .Property("touchCount", &AnyTouchRecognizer::touchCount);
    host.Class<PanRecognizer>("GestureKit.PanRecognizer")
        .Base<GestureRecognizer>()
        .Constructor([] { return std::make_shared<PanRecognizer>(); })
        .Field("minimumDistance", &PanRecognizer::minimumDistance)
        .Field("OnPan", &PanRecognizer::OnPan)
        .Property("translation", &PanRecognizer::translation)
        .Property("deltaTranslation", &PanRecognizer::deltaTranslation)
        .Property("startPosition", &PanRecognizer::startPosition);
}

}  // namespace tavimoor::surface
