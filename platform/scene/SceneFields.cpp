#include "platform/scene/SceneFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/scene/Animation.h"
#include "platform/scene/Grid.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/Template.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Reads one field of a component's template fields, with one error naming both on a bad type.
class Fields {
public:
    Fields(const json& f, std::string_view type) : f_(f), type_(type) {}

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
    [[noreturn]] void wrong(const char* name, const char* expected) const {
        throw std::runtime_error(std::string(type_) + ": \"" + name + "\" must be " + expected);
    }

private:
    const json& f_;
    std::string_view type_;
};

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
            auto text = std::dynamic_pointer_cast<TextAsset>(context.AssetRef(json{{"asset", path}}, AssetKind::Text));
            return text ? AnimationClip::FromJson(text->text(), AssetNameFromPath(path)) : nullptr;
        });
    }
    fields.number("speed", [&](float v) { a.speed = v; });
}

void setGridFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& g = dynamic_cast<Grid&>(c);
    for (const char* name : {"cellSize", "cellGap"}) {
        auto it = f.find(name);
        if (it == f.end()) continue;
        if (!it->is_array() || it->size() != 3 || !std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_number(); }))
            throw std::runtime_error(std::string("Grid: \"") + name + "\" must be three numbers [x, y, z]");
        (std::string_view(name) == "cellSize" ? g.cellSize : g.cellGap) = TemplateContext::ToVector3(*it);
    }
}

void setVideoFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& v = dynamic_cast<VideoPlayer&>(c);
    if (auto it = f.find("url"); it != f.end()) {
        if (!it->is_string()) throw std::runtime_error("VideoPlayer: \"url\" must be a text");
        v.url = it->get<std::string>();
        v.source = VideoSource::Url;
    }
    for (auto [name, flag] : {std::pair{"isLooping", &v.isLooping}, std::pair{"playOnAwake", &v.playOnAwake}}) {
        auto it = f.find(name);
        if (it == f.end()) continue;
        if (!it->is_boolean()) throw std::runtime_error(std::string("VideoPlayer: \"") + name + "\" must be true or false");
        *flag = it->get<bool>();
    }
    if (auto it = f.find("playbackSpeed"); it != f.end()) {
        if (!it->is_number()) throw std::runtime_error("VideoPlayer: \"playbackSpeed\" must be a number");
        v.playbackSpeed = it->get<float>();
    }
}

template <class T>
std::shared_ptr<Component> make() {
    return std::make_shared<T>();
}

}  // namespace

void AddSceneComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("SpriteRenderer", make<SpriteRenderer>, setSpriteRendererFields);
    add("Light2D", make<Light2D>, setLightFields);
    add("ParticleSystem", make<ParticleSystem>, setParticleFields);
    add("Animation", make<Animation>, setAnimationFields);
    add("Animator", make<Animator>, setAnimatorFields);
    add("Grid", make<Grid>, setGridFields);
    add("VideoPlayer", make<VideoPlayer>, setVideoFields);
}

}  // namespace platform
