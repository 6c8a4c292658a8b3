/*
 * Turns the JSON fields of a template into the members of scene components. AddSceneComponentTypes
 * hands over a name, a factory and a setter for each kind. A setter casts the component to its own
 * type, wraps the JSON in Fields and copies over just the fields that are present, so absent ones
 * keep the component's defaults. Assets are looked up through the TemplateContext. A value of the
 * wrong type throws std::runtime_error, and what was set before it stays set.
 */
#include "platform/scene/SceneFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/Template.h"
#include "platform/scene/Animation.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/ui/Chart.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Reads one field of a component's template fields, with one error naming both on a bad type.
class Fields {
public:
    // Holds a reference to the JSON and a view of the type name, not copies, so both must outlive
    // this object; the setters keep it as a local.
    Fields(const json& f, std::string_view type) : f_(f), type_(type) {}

    // The typed readers share one pattern: a missing field is skipped without calling apply, while
    // an explicit null is present and so fails the type check. Whole numbers pass here too.
    template <class Apply>
    void number(const char* name, Apply apply) const {
        if (const json* v = find(name)) {
            if (!v->is_number()) wrong(name, "a number");
            apply(v->get<float>());
        }
    }
    template <class Apply>
    void integer(const char* name, Apply apply) const {
        if (const json* v = find(name)) {
            // A number written with a decimal point is a floating-point value to the JSON library,
            // so 3 is accepted and 3.0 is an error.
            if (!v->is_number_integer()) wrong(name, "a whole number");
            apply(v->get<int32_t>());
        }
    }
    template <class Apply>
    void boolean(const char* name, Apply apply) const {
        if (const json* v = find(name)) {
            if (!v->is_boolean()) wrong(name, "true or false");
            apply(v->get<bool>());
        }
    }
    template <class Apply>
    void text(const char* name, Apply apply) const {
        if (const json* v = find(name)) {
            if (!v->is_string()) wrong(name, "a text");
            apply(v->get<std::string>());
        }
    }
    template <class Apply>
    void color(const char* name, Apply apply) const {
        if (const json* v = find(name)) {
            if (!v->is_array() || (v->size() != 3 && v->size() != 4)) wrong(name, "[r, g, b] or [r, g, b, a]");
            apply(TemplateContext::ToColor(*v));
        }
    }
    const json* find(const char* name) const {
        auto it = f_.find(name);
        return it == f_.end() ? nullptr : &*it;
    }
    // Builds messages such as: Light2D: "intensity" must be a number. As it does not return,
    // callers need no path for the bad value after it.
    [[noreturn]] void wrong(const char* name, const char* expected) const {
        throw std::runtime_error(std::string(type_) + ": \"" + name + "\" must be " + expected);
    }

private:
    const json& f_;
    std::string_view type_;
};

// A failed cast gives nullptr just as a null asset does, so both end in the same error, named
// after the field the reference came from.
std::string textAsset(const TemplateContext& context, const json& ref, const Fields& fields, const char* name) {
    auto text = std::dynamic_pointer_cast<TextAsset>(context.AssetRef(ref, AssetKind::Text));
    if (!text) fields.wrong(name, "the path of a text asset");
    return text->text();
}

void setSpriteRendererFields(Component& c, const json& f, const TemplateContext& context) {
    auto& r = dynamic_cast<SpriteRenderer&>(c);
    const Fields fields(f, "SpriteRenderer");
    if (const json* v = fields.find("sprite")) {
        r.sprite = std::dynamic_pointer_cast<Sprite>(context.AssetRef(*v, AssetKind::Sprite));
        if (!r.sprite) fields.wrong("sprite", "the path of a sprite");
    }
    if (const json* v = fields.find("material")) {
        auto m = std::dynamic_pointer_cast<Material>(context.AssetRef(*v, AssetKind::Material));
        if (!m) fields.wrong("material", "the path of a material");
        // Goes through SetMaterial because that also clears the instanced flag; with a plain
        // assignment, a renderer that had already made its copy would hand out the new shared
        // material without copying it.
        r.SetMaterial(std::move(m));
    }
    fields.color("color", [&](Color v) { r.color = v; });
    fields.text("sortingLayerName", [&](std::string v) { r.sortingLayerName = std::move(v); });
    fields.integer("sortingOrder", [&](int32_t v) { r.sortingOrder = v; });
    fields.boolean("flipX", [&](bool v) { r.flipX = v; });
    fields.boolean("flipY", [&](bool v) { r.flipY = v; });
}

void setLightFields(Component& c, const json& f, const TemplateContext&) {
    auto& l = dynamic_cast<Light2D&>(c);
    const Fields fields(f, "Light2D");
    fields.text("lightType", [&](const std::string& v) {
        static const std::pair<const char*, Light2DType> kTypes[] = {{"Freeform", Light2DType::Freeform},
                                                                     {"Sprite", Light2DType::Sprite},
                                                                     {"Parametric", Light2DType::Parametric},
                                                                     {"Point", Light2DType::Point},
                                                                     {"Global", Light2DType::Global}};
        // Names match exactly, case included. A match leaves the lambda at once, so the error
        // below is reached only when no name fits.
        for (const auto& [name, type] : kTypes)
            if (v == name) return void(l.lightType = type);
        fields.wrong("lightType", "one of \"Freeform\", \"Sprite\", \"Parametric\", \"Point\", \"Global\"");
    });
    fields.color("color", [&](Color v) { l.color = v; });
    fields.number("intensity", [&](float v) { l.intensity = v; });
    fields.number("pointLightOuterRadius", [&](float v) { l.pointLightOuterRadius = v; });
    fields.number("pointLightInnerRadius", [&](float v) { l.pointLightInnerRadius = v; });
    fields.number("pointLightOuterAngle", [&](float v) { l.pointLightOuterAngle = v; });
    fields.number("pointLightInnerAngle", [&](float v) { l.pointLightInnerAngle = v; });
}

void setParticleFields(Component& c, const json& f, const TemplateContext&) {
    auto& p = dynamic_cast<ParticleSystem&>(c);
    const Fields fields(f, "ParticleSystem");
    fields.number("duration", [&](float v) { p.duration = v; });
    fields.boolean("loop", [&](bool v) { p.loop = v; });
    fields.boolean("playOnAwake", [&](bool v) { p.playOnAwake = v; });
    fields.number("startLifetime", [&](float v) { p.startLifetime = v; });
    fields.number("rateOverTime", [&](float v) { p.rateOverTime = v; });
    fields.number("simulationSpeed", [&](float v) { p.simulationSpeed = v; });
}

void setAnimationFields(Component& c, const json& f, const TemplateContext& context) {
    auto& a = dynamic_cast<Animation&>(c);
    const Fields fields(f, "Animation");
    if (const json* v = fields.find("clips")) {
        if (!v->is_array()) fields.wrong("clips", "a list of asset paths");
        for (const json& ref : *v) {
            const std::string path = ref.is_object() && ref.contains("asset") && ref["asset"].is_string() ? ref["asset"].get<std::string>() : "";
            auto clip = AnimationClip::FromJson(textAsset(context, ref, fields, "clips"), AssetNameFromPath(path));
            // Only an Animation without a clip takes a default here, so with two clips listed the
            // first becomes the default and both are added.
            if (!a.clip) a.clip = clip;
            a.AddClip(clip, clip->name);
        }
    }
    fields.boolean("playAutomatically", [&](bool v) { a.playAutomatically = v; });
}

void setAnimatorFields(Component& c, const json& f, const TemplateContext& context) {
    auto& a = dynamic_cast<Animator&>(c);
    const Fields fields(f, "Animator");
    if (const json* v = fields.find("controller")) {
        a.SetController(textAsset(context, *v, fields, "controller"), [&](const std::string& path) {
            // States give a bare path, so it is wrapped in the same {"asset": ...} form that
            // templates use. If the lookup gives no text asset, SetController receives a null clip
            // and no error is thrown here.
            auto text = std::dynamic_pointer_cast<TextAsset>(context.AssetRef(json{{"asset", path}}, AssetKind::Text));
            return text ? AnimationClip::FromJson(text->text(), AssetNameFromPath(path)) : nullptr;
        });
    }
    fields.number("speed", [&](float v) { a.speed = v; });
}

void setChartFields(Component& c, const json& f, const TemplateContext&) {
    // Serves both chart kinds: the cast accepts a RadarChart as a BaseChart, and error messages
    // carry the type name the chart itself reports.
    auto& chart = dynamic_cast<BaseChart&>(c);
    const Fields fields(f, chart.typeName());
    fields.number("maximum", [&](float v) { chart.maximum = v; });
    fields.color("color", [&](Color v) { chart.color = v; });
    fields.color("axisColor", [&](Color v) { chart.axisColor = v; });
    fields.color("labelColor", [&](Color v) { chart.labelColor = v; });
    fields.integer("labelFontSize", [&](int32_t v) { chart.labelFontSize = v; });
    if (const json* v = fields.find("axisLabels")) {
        // Each entry is checked before the conversion, so a bad one gives an error naming the
        // field and not the JSON library's own exception. An empty list passes.
        if (!v->is_array() || !std::all_of(v->begin(), v->end(), [](const json& x) { return x.is_string(); }))
            fields.wrong("axisLabels", "a list of texts");
        chart.axisLabels = v->get<std::vector<std::string>>();
    }
    if (const json* v = fields.find("series")) {
        if (!v->is_array()) fields.wrong("series", "a list of {\"name\", \"values\", \"lineColor\", \"fillColor\"}");
        // A given list replaces the series the chart had, and an empty list leaves it with none;
        // without the field they stay as they are.
        chart.series.clear();
        for (const json& s : *v) {
            const Fields one(s, chart.typeName());
            ChartSeries series;
            one.text("name", [&](std::string n) { series.name = std::move(n); });
            if (const json* values = one.find("values")) {
                if (!values->is_array() || !std::all_of(values->begin(), values->end(), [](const json& x) { return x.is_number(); }))
                    fields.wrong("series", "a list whose \"values\" are numbers");
                series.values = values->get<std::vector<float>>();
            }
            one.color("lineColor", [&](Color c2) { series.lineColor = c2; });
            one.color("fillColor", [&](Color c2) { series.fillColor = c2; });
            chart.series.push_back(std::move(series));
        }
    }
    // The pointer cast gives nullptr for a chart that is not a radar, and the two radar fields are
    // then ignored, not reported.
    if (auto* radar = dynamic_cast<RadarChart*>(&chart)) {
        fields.integer("ringCount", [&](int32_t v) { radar->ringCount = v; });
        fields.number("radiusFraction", [&](float v) { radar->radiusFraction = v; });
    }
}

template <class T>
std::shared_ptr<Component> make() {
    return std::make_shared<T>();
}

}  // namespace

// Each name must be paired with a factory whose type its setter can cast to: the setters cast by
// reference, so a wrong pair would throw std::bad_cast once fields are set.
void AddSceneComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("SpriteRenderer", make<SpriteRenderer>, setSpriteRendererFields);
    add("Light2D", make<Light2D>, setLightFields);
    add("ParticleSystem", make<ParticleSystem>, setParticleFields);
    add("Animation", make<Animation>, setAnimationFields);
    add("Animator", make<Animator>, setAnimatorFields);
    add("BaseChart", make<BaseChart>, setChartFields);
    add("RadarChart", make<RadarChart>, setChartFields);
}

}  // namespace platform
