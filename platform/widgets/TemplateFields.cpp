/*
 * Turns template JSON into settings on UI components. UiComponentKinds pairs each component name
 * with a factory and a setter; a setter receives a component and a FieldReader, and hands keys to
 * the reader along with a member or a local copy of the current value. Setters of related
 * components share helpers such as graphicFields, selectableFields and rowFields, so a key added
 * there reaches the whole family. Where a value goes through a method of the component and not
 * into a field, the order of the calls can matter, as one value may be limited by another.
 */
#include "platform/widgets/TemplateFields.h"

#include "platform/core/Log.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/Dropdown.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Selectable.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/world/FieldReader.h"

namespace platform::detail {

using nlohmann::json;

namespace {

// Returns false and leaves out alone when the reader yields no numbers, so callers pass in the
// current padding and call SetPadding just on true. The four numbers go into Padding in the order
// left, right, top, bottom.
bool readPadding(FieldReader& r, Padding& out) {
    float f[4];
    if (!r.numbers("padding", f, 4, "[left, right, top, bottom]")) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

}  // namespace

namespace {

// Bundles what a template needs for one component: its name, a factory making a default T and a
// reader that applies set. The parameter type of set must be exactly T&, since a pointer to a
// function taking a base reference does not convert; that is why setButton and setRichInputField
// exist as one-line wrappers.
template <class T>
UiKind kind(const char* name, void (*set)(T&, FieldReader&)) {
    return {name, [] { return std::make_shared<T>(); }, ReadFieldsWith<T>(name, set)};
}

void graphicFields(Graphic& g, FieldReader& r) {
    r.color("color", g.color);
    r.boolean("raycastTarget", g.raycastTarget);
    r.boolean("maskable", g.maskable);
}

void textFields(TextGraphic& t, FieldReader& r) {
    graphicFields(t, r);
    r.text("text", t.text);
    r.integer("fontSize", t.fontSize);
    r.enumeration("alignment", t.alignment,
                  {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                   "LowerCenter", "LowerRight"});
    r.number("lineSpacing", t.lineSpacing);
    r.text("font", t.font);
    r.enumeration("horizontalOverflow", t.horizontalOverflow, {"Wrap", "Overflow"});
    r.enumeration("verticalOverflow", t.verticalOverflow, {"Overflow", "Truncate", "Ellipsis"});
    r.boolean("resizeTextForBestFit", t.resizeTextForBestFit);
    r.integer("resizeTextMinSize", t.resizeTextMinSize);
    r.integer("resizeTextMaxSize", t.resizeTextMaxSize);
    // Both checks run even when the template gives neither key, on the values the text ends up
    // with. A template that only raises resizeTextMinSize above the current maximum is therefore
    // reported under resizeTextMaxSize.
    if (t.resizeTextMinSize < 1) r.fail("resizeTextMinSize", "1 or more");
    if (t.resizeTextMaxSize < t.resizeTextMinSize) r.fail("resizeTextMaxSize", "at least resizeTextMinSize");
}

void selectableFields(Selectable& s, FieldReader& r) {
    r.boolean("interactable", s.interactable);
    r.ref("targetGraphic", s.targetGraphic);
    // The names stand in the order of the enum's values, as the list carries no numbers of its
    // own: SpriteSwap is third here and Transition::SpriteSwap is 2. A new value needs its name at
    // the matching place.
    r.enumeration("transition", s.transition, {"None", "ColorTint", "SpriteSwap"});
    // The first entry spells out std::pair and so fixes the element type for the braced ones after
    // it.
    for (auto [name, member] : {std::pair{"normalColor", &Selectable::normalColor}, {"highlightedColor", &Selectable::highlightedColor},
                                {"pressedColor", &Selectable::pressedColor}, {"selectedColor", &Selectable::selectedColor},
                                {"disabledColor", &Selectable::disabledColor}})
        r.color(name, s.*member);
    // The range is checked only if the template gives the key. Testing for the valid range and
    // negating it also turns down NaN, which would pass a test for below 1 or above 5.
    if (r.number("colorMultiplier", s.colorMultiplier) && !(s.colorMultiplier >= 1 && s.colorMultiplier <= 5))
        r.fail("colorMultiplier", "a number from 1 to 5");
    if (r.number("fadeDuration", s.fadeDuration) && !(s.fadeDuration >= 0)) r.fail("fadeDuration", "0 or more seconds");
    for (auto [name, member] : {std::pair{"highlightedSprite", &Selectable::highlightedSprite},
                                {"pressedSprite", &Selectable::pressedSprite}, {"selectedSprite", &Selectable::selectedSprite},
                                {"disabledSprite", &Selectable::disabledSprite}})
        r.sprite(name, s.*member);
}

constexpr std::initializer_list<const char*> kAlignment = {"UpperLeft",  "UpperCenter", "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft",  "LowerCenter", "LowerRight"};

void setChart(BaseChart& chart, FieldReader& r) {
    r.number("maximum", chart.maximum);
    r.color("color", chart.color);
    r.color("axisColor", chart.axisColor);
    r.color("labelColor", chart.labelColor);
    int fontSize = chart.labelFontSize;
    if (r.integer("labelFontSize", fontSize)) chart.labelFontSize = fontSize;
    r.list("axisLabels", chart.axisLabels);
    // The new series are built aside and replace the old ones as a whole, so a template without
    // the key keeps what the chart had, and one with it does not add to the earlier series.
    std::vector<ChartSeries> series;
    if (r.entries("series", [&](FieldReader& one) {
            // This reference holds only for the current entry: the next emplace_back may move the
            // vector's storage.
            ChartSeries& s = series.emplace_back();
            one.text("name", s.name);
            one.list("values", s.values);
            one.color("lineColor", s.lineColor);
            one.color("fillColor", s.fillColor);
        }))
        chart.series = std::move(series);
}

void setRadarChart(RadarChart& chart, FieldReader& r) {
    setChart(chart, r);
    int rings = chart.ringCount;
    if (r.integer("ringCount", rings)) chart.ringCount = rings;
    r.number("radiusFraction", chart.radiusFraction);
}

void setGraphic(Graphic& g, FieldReader& r) { graphicFields(g, r); }

void setImage(Image& i, FieldReader& r) {
    graphicFields(i, r);
    r.sprite("sprite", i.sprite);
    r.enumeration("type", i.type, {"Simple", "Sliced", "Tiled", "Filled"});
    r.boolean("preserveAspect", i.preserveAspect);
    r.enumeration("fillMethod", i.fillMethod, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    float amount = i.fillAmount();
    if (r.number("fillAmount", amount)) i.SetFillAmount(amount);
    r.integer("fillOrigin", i.fillOrigin);
    r.boolean("fillClockwise", i.fillClockwise);
    bool native = false;
    // nativeSize is a request, not a stored setting: true calls SetNativeSize once, false does
    // nothing. It stands after the sprite key so that the call finds the new sprite in place.
    if (r.boolean("nativeSize", native) && native) i.SetNativeSize();
}

void setRawImage(RawImage& i, FieldReader& r) {
    graphicFields(i, r);
    r.sprite("texture", i.texture);
    r.rect("uvRect", i.uvRect);
    bool native = false;
    if (r.boolean("nativeSize", native) && native) i.SetNativeSize();
}

void setText(Text& t, FieldReader& r) {
    textFields(t, r);
    r.boolean("supportRichText", t.supportRichText);
}

void setRichText(RichTextLabel& t, FieldReader& r) {
    textFields(t, r);
    r.boolean("enableWordWrapping", t.enableWordWrapping);
}

void setSelectable(Selectable& s, FieldReader& r) { selectableFields(s, r); }
void setButton(Button& b, FieldReader& r) { selectableFields(b, r); }

void setToggle(Toggle& t, FieldReader& r) {
    selectableFields(t, r);
    bool on = t.isOn();
    // Stores the flag without an event and without the group's rules, so loading turns no sibling
    // off; which toggle of a group starts on is up to the template.
    if (r.boolean("isOn", on)) t.SetIsOnWithoutNotify(on);
    r.ref("graphic", t.graphic);
    // Read into a local because joining a group is more than storing a reference: SetGroup also
    // takes the toggle out of the old group's list and, if it is active, enters it in the new one.
    Ref<ToggleGroup> group;
    if (r.ref("group", group)) t.SetGroup(group.get());
}

void setToggleGroup(ToggleGroup& g, FieldReader& r) { r.boolean("allowSwitchOff", g.allowSwitchOff); }

void setSlider(Slider& s, FieldReader& r) {
    selectableFields(s, r);
    r.ref("fillRect", s.fillRect);
    r.ref("handleRect", s.handleRect);
    // Both bounds are read before either is applied, so going from 0..1 to 5..10 never passes
    // through a minimum of 5 with a maximum of 1.
    float min = s.minValue(), max = s.maxValue(), value = s.value();
    r.number("minValue", min);
    r.number("maxValue", max);
    if (max < min) r.fail("maxValue", "at least minValue");
    s.SetRange(min, max);
    bool whole = s.wholeNumbers();
    if (r.boolean("wholeNumbers", whole)) s.SetWholeNumbers(whole);
    Slider::Direction d = s.direction();
    if (r.enumeration("direction", d, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})) s.SetDirection(d);
    r.number("value", value);
    // The value goes last, against the final range and rounding: with 10 to 20 and value 15,
    // setting it first would cut it to the default maximum of 1. Without a value key the one saved
    // above is applied again. This step is silent, while SetRange and SetWholeNumbers raise
    // onValueChanged if they move the value.
    s.SetValueWithoutNotify(value);
}

void setDropdown(Dropdown& d, FieldReader& r) {
    selectableFields(d, r);
    r.ref("captionText", d.captionText);
    r.ref("captionImage", d.captionImage);
    r.ref("itemTemplate", d.itemTemplate);
    r.number("itemHeight", d.itemHeight);
    // Without the key the present options stay; an empty list removes them.
    if (const json* list = r.find("options")) {
        if (!list->is_array()) r.fail("options", "a list of options (a text, or {\"text\": ..., \"image\": ...})");
        d.options.clear();
        for (size_t i = 0; i < list->size(); ++i) {
            const json& o = (*list)[i];
            Dropdown::OptionData option;
            if (o.is_string()) {
                option.text = o.get<std::string>();
            } else if (o.is_object()) {
                // Checked before reading so that a misspelt key is reported and not skipped: an
                // option with "text" and "icon" fails at its index i.
                for (auto it = o.begin(); it != o.end(); ++it)
                    if (it.key() != "text" && it.key() != "image") r.fail("options", i, "an option with only \"text\" and \"image\"");
                FieldReader item = r.item("options", i);
                item.text("text", option.text);
                item.sprite("image", option.image);
            } else {
                r.fail("options", i, "an option (a text, or {\"text\": ..., \"image\": ...})");
            }
            d.options.push_back(std::move(option));
        }
    }
    int value = d.value();
    r.integer("value", value);
    // Runs after the options are in place, and also when the template names no value, so the
    // current index is applied again to the new list.
    d.SetValueWithoutNotify(value);
}

void setInputField(InputField& f, FieldReader& r) {
    selectableFields(f, r);
    r.ref("textComponent", f.textComponent);
    r.ref("placeholder", f.placeholder);
    r.enumeration("contentType", f.contentType,
                  {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Name", "EmailAddress",
                   "Password", "Pin"});
    r.enumeration("lineType", f.lineType, {"SingleLine", "MultiLineSubmit", "MultiLineNewline"});
    r.boolean("readOnly", f.readOnly);
    int limit = f.characterLimit();
    if (r.integer("characterLimit", limit)) {
        if (limit < 0) r.fail("characterLimit", "0 or more");
        f.SetCharacterLimit(limit);
    }
    // Text comes after the content type, line type and limit, so the field already has its new
    // settings when SetTextWithoutNotify runs.
    std::string text = f.text();
    if (r.text("text", text)) f.SetTextWithoutNotify(text);
}

void setRichInputField(RichInputField& f, FieldReader& r) { setInputField(f, r); }

void setScrollView(ScrollView& s, FieldReader& r) {
    r.ref("content", s.content);
    r.ref("viewport", s.viewport);
    r.boolean("horizontal", s.horizontal);
    r.boolean("vertical", s.vertical);
    r.enumeration("movementType", s.movementType, {"Unrestricted", "Elastic", "Clamped"});
    r.number("elasticity", s.elasticity);
    r.boolean("inertia", s.inertia);
    r.number("decelerationRate", s.decelerationRate);
    r.number("scrollSensitivity", s.scrollSensitivity);
}

void setRectMask(RectMask& m, FieldReader& r) { r.vector4("padding", m.padding); }

void rowFields(HorizontalOrVerticalLayoutGroup& g, FieldReader& r) {
    Padding p = g.padding();
    if (readPadding(r, p)) g.SetPadding(p);
    float spacing = g.spacing();
    if (r.number("spacing", spacing)) g.SetSpacing(spacing);
    Alignment a = g.childAlignment();
    if (r.enumeration("childAlignment", a, kAlignment)) g.SetChildAlignment(a);
    // One variable serves all five flags. The assignment inside each call first loads the current
    // value and then passes b itself, so the reader writes into it; the setter runs only if the
    // key was read.
    bool b = false;
    if (r.boolean("controlChildWidth", b = g.controlChildWidth())) g.SetControlChildWidth(b);
    if (r.boolean("controlChildHeight", b = g.controlChildHeight())) g.SetControlChildHeight(b);
    if (r.boolean("childForceExpandWidth", b = g.childForceExpandWidth())) g.SetChildForceExpandWidth(b);
    if (r.boolean("childForceExpandHeight", b = g.childForceExpandHeight())) g.SetChildForceExpandHeight(b);
    if (r.boolean("reverseArrangement", b = g.reverseArrangement())) g.SetReverseArrangement(b);
}

void setHorizontal(HorizontalLayoutGroup& g, FieldReader& r) { rowFields(g, r); }
void setVertical(VerticalLayoutGroup& g, FieldReader& r) { rowFields(g, r); }

void setGrid(GridLayoutGroup& g, FieldReader& r) {
    Padding p = g.padding();
    if (readPadding(r, p)) g.SetPadding(p);
    Vector2 v = g.cellSize();
    if (r.vector2("cellSize", v)) g.SetCellSize(v);
    v = g.spacing();
    if (r.vector2("spacing", v)) g.SetSpacing(v);
    Alignment a = g.childAlignment();
    if (r.enumeration("childAlignment", a, kAlignment)) g.SetChildAlignment(a);
    GridLayoutGroup::Corner c = g.startCorner();
    if (r.enumeration("startCorner", c, {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"})) g.SetStartCorner(c);
    GridLayoutGroup::Axis ax = g.startAxis();
    if (r.enumeration("startAxis", ax, {"Horizontal", "Vertical"})) g.SetStartAxis(ax);
    GridLayoutGroup::Constraint k = g.constraint();
    if (r.enumeration("constraint", k, {"Flexible", "FixedColumnCount", "FixedRowCount"})) g.SetConstraint(k);
    int n = g.constraintCount();
    if (r.integer("constraintCount", n)) {
        // A fixed number of columns or rows has to be at least one, so 0 is reported before it
        // reaches the layout; the check applies with Flexible too.
        if (n < 1) r.fail("constraintCount", "1 or more");
        g.SetConstraintCount(n);
    }
}

void setLayoutElement(LayoutElement& e, FieldReader& r) {
    r.number("minWidth", e.minWidth);
    r.number("minHeight", e.minHeight);
    r.number("preferredWidth", e.preferredWidth);
    r.number("preferredHeight", e.preferredHeight);
    r.number("flexibleWidth", e.flexibleWidth);
    r.number("flexibleHeight", e.flexibleHeight);
    r.boolean("ignoreLayout", e.ignoreLayout);
}

// interactable matters beyond the group: Selectable::IsInteractable asks GroupAlpha::Resolve, so
// false here can show the selectables under it as Disabled.
void setGroupAlpha(GroupAlpha& g, FieldReader& r) {
    r.number("alpha", g.alpha);
    r.boolean("interactable", g.interactable);
    r.boolean("blocksRaycasts", g.blocksRaycasts);
    r.boolean("ignoreParentGroups", g.ignoreParentGroups);
}

void setCanvas(Canvas& c, FieldReader& r) {
    r.enumeration("renderMode", c.renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
    r.ref("worldCamera", c.worldCamera);
    r.number("planeDistance", c.planeDistance);
    r.integer("sortingOrder", c.sortingOrder);
    r.integer("renderLayer", c.renderLayer);
    r.boolean("overrideSorting", c.overrideSorting);
    r.enumeration("scaleMode", c.scaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"});
    // Zero, negative numbers and NaN all fail the > 0 test and are reported; an absent key leaves
    // the scale factor unchecked.
    if (r.number("scaleFactor", c.scaleFactor) && !(c.scaleFactor > 0)) r.fail("scaleFactor", "a positive number");
    r.vector2("referenceResolution", c.referenceResolution);
    r.number("matchWidthOrHeight", c.matchWidthOrHeight);
}

void setCamera(Camera& c, FieldReader& r) {
    r.boolean("orthographic", c.orthographic);
    r.number("orthographicSize", c.orthographicSize);
    r.number("fieldOfView", c.fieldOfView);
    r.number("nearClipPlane", c.nearClipPlane);
    r.number("farClipPlane", c.farClipPlane);
    r.number("depth", c.depth);
    r.rect("rect", c.rect);
    r.boolean("isMain", c.isMain);
    r.integer("cullingMask", c.cullingMask);
    r.color("backgroundColor", c.backgroundColor);
}

void setEventSystem(EventSystem& e, FieldReader& r) {
    r.number("pixelDragThreshold", e.pixelDragThreshold);
    r.number("longPressDuration", e.longPressDuration);
}

}  // namespace

// The table is built afresh on each call and returned by value. A new component needs a setter
// taking its exact type and a row here; base types such as Selectable and Graphic have rows of
// their own, so templates can use them directly.
std::vector<UiKind> UiComponentKinds() {
    return {
        kind<Graphic>("Graphic", &setGraphic),
        kind<BaseChart>("BaseChart", &setChart),
        kind<RadarChart>("RadarChart", &setRadarChart),
        kind<MaskableGraphic>("MaskableGraphic", +[](MaskableGraphic& g, FieldReader& r) { graphicFields(g, r); }),
        kind<Image>("Image", &setImage),
        kind<RawImage>("RawImage", &setRawImage),
        kind<Text>("Text", &setText),
        kind<RichTextLabel>("RichTextLabel", &setRichText),
        kind<Selectable>("Selectable", &setSelectable),
        kind<Button>("Button", &setButton),
        kind<Toggle>("Toggle", &setToggle),
        kind<ToggleGroup>("ToggleGroup", &setToggleGroup),
        kind<Slider>("Slider", &setSlider),
        kind<Dropdown>("Dropdown", &setDropdown),
        kind<InputField>("InputField", &setInputField),
        kind<RichInputField>("RichInputField", &setRichInputField),
        kind<ScrollView>("ScrollView", &setScrollView),
        kind<RectMask>("RectMask", &setRectMask),
        kind<HorizontalLayoutGroup>("HorizontalLayoutGroup", &setHorizontal),
        kind<VerticalLayoutGroup>("VerticalLayoutGroup", &setVertical),
        kind<GridLayoutGroup>("GridLayoutGroup", &setGrid),
        kind<LayoutElement>("LayoutElement", &setLayoutElement),
        kind<GroupAlpha>("GroupAlpha", &setGroupAlpha),
        kind<Canvas>("Canvas", &setCanvas),
        kind<Camera>("Camera", &setCamera),
        kind<EventSystem>("EventSystem", &setEventSystem),
    };
}

}  // namespace platform::detail
