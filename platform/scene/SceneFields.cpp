/*
 * Registers the scene's component kinds by name, each with a factory and a function that fills its
 * fields from a template. A setter takes a fresh component and a FieldReader, and passes the
 * component's own members as targets, so their initial values act as the defaults. Where a field
 * names an asset, the setter reports a failure if the reader returns true but leaves the pointer
 * empty.
 */
#include "platform/scene/SceneFields.h"

#include <nlohmann/json.hpp>

#include "platform/scene/Animation.h"
#include "platform/scene/Grid.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/FieldReader.h"

namespace platform {

namespace {

// Shared by the sprite renderer and the particle system, which both derive from Renderer.
void setSortingFields(Renderer& renderer, FieldReader& r) {
    r.text("sortingLayerName", renderer.sortingLayerName);
    r.integer("sortingOrder", renderer.sortingOrder);
}

void setSpriteRendererFields(SpriteRenderer& sr, FieldReader& r) {
    if (r.asset("sprite", sr.sprite) && !sr.sprite) r.fail("sprite", "the path of a sprite");
    std::shared_ptr<Material> material;
    if (r.asset("material", material)) {
        if (!material) r.fail("material", "the path of a material");
        // Goes through SetMaterial, not sharedMaterial directly, because that also clears the flag
        // saying the renderer has its own copy.
        sr.SetMaterial(std::move(material));
    }
    r.color("color", sr.color);
    setSortingFields(sr, r);
    r.boolean("flipX", sr.flipX);
    r.boolean("flipY", sr.flipY);
}

void setLightFields(Light2D& l, FieldReader& r) {
    // The names stand in the order of Light2DType's values, Freeform = 0 to Global = 4; keep the
    // two in step.
    r.enumeration("lightType", l.lightType, {"Freeform", "Sprite", "Parametric", "Point", "Global"});
    r.color("color", l.color);
    r.number("intensity", l.intensity);
    r.number("pointLightOuterRadius", l.pointLightOuterRadius);
    r.number("pointLightInnerRadius", l.pointLightInnerRadius);
    r.number("pointLightOuterAngle", l.pointLightOuterAngle);
    r.number("pointLightInnerAngle", l.pointLightInnerAngle);
}

void setParticleFields(ParticleSystem& p, FieldReader& r) {
    r.number("duration", p.duration);
    r.boolean("loop", p.loop);
    r.boolean("playOnAwake", p.playOnAwake);
    r.number("startLifetime", p.startLifetime);
    r.number("rateOverTime", p.rateOverTime);
    r.number("simulationSpeed", p.simulationSpeed);
    r.entries("bursts", [&](FieldReader& burst) {
        // A new burst for each entry, so values do not carry over from the one before; it starts
        // at time 0 with count 1.
        ParticleBurst b;
        burst.number("time", b.time);
        burst.integer("count", b.count);
        p.bursts.push_back(b);
    });
    r.integer("maxParticles", p.maxParticles);
    r.number("startSpeed", p.startSpeed);
    r.number("spreadAngle", p.spreadAngle);
    r.number("gravityModifier", p.gravityModifier);
    r.enumeration("simulationSpace", p.simulationSpace, {"Local", "World"});
    // The seed is read as a signed int and converted back, so -1 in a template becomes 4294967295.
    int seed = static_cast<int>(p.randomSeed);
    if (r.integer("randomSeed", seed)) p.randomSeed = static_cast<uint32_t>(seed);
    if (r.sprite("sprite", p.sprite) && !p.sprite) r.fail("sprite", "the path of a sprite");
    r.number("startSize", p.startSize);
    r.number("endSize", p.endSize);
    r.color("startColor", p.startColor);
    r.color("endColor", p.endColor);
    setSortingFields(p, r);
}

void setAnimationFields(Animation& a, FieldReader& r) {
    std::vector<FieldReader::LoadedAsset<TextAsset>> clips;
    if (r.assets("clips", clips)) {
        for (size_t i = 0; i < clips.size(); ++i) {
            // The next line dereferences the asset, so this relies on fail not returning.
            if (!clips[i].asset) r.fail("clips", i, "the path of a text asset");
            auto clip = AnimationClip::FromJson(clips[i].asset->text(), AssetNameFromPath(clips[i].path));
            // The first clip of the list becomes the default, unless the component already has
            // one.
            if (!a.clip) a.clip = clip;
            a.AddClip(clip, clip->name);
        }
    }
    r.boolean("playAutomatically", a.playAutomatically);
}

void setAnimatorFields(Animator& a, FieldReader& r) {
    std::shared_ptr<TextAsset> controller;
    if (r.asset("controller", controller)) {
        if (!controller) r.fail("controller", "the path of a text asset");
        const TemplateContext& context = r.context();
        // Turns a clip path named by the controller into a clip. It holds the context by
        // reference, so it may be called only while that context lives.
        a.SetController(controller->text(), [&](const std::string& path) {
            // The cast gives null when the path yields no text asset, and the callback then
            // returns a null clip.
            auto text = std::dynamic_pointer_cast<TextAsset>(context.AssetRef(nlohmann::json{{"asset", path}}, AssetKind::Text));
            return text ? AnimationClip::FromJson(text->text(), AssetNameFromPath(path)) : nullptr;
        }, controller->path());
    }
    r.number("speed", a.speed);
}

void setGridFields(Grid& g, FieldReader& r) {
    r.vector3("cellSize", g.cellSize);
    r.vector3("cellGap", g.cellGap);
}

void setVideoFields(VideoPlayer& v, FieldReader& r) {
    // Giving a url also switches the player's source to it.
    if (r.text("url", v.url)) v.source = VideoSource::Url;
    r.boolean("isLooping", v.isLooping);
    r.boolean("playOnAwake", v.playOnAwake);
    r.number("playbackSpeed", v.playbackSpeed);
}

template <class T>
std::shared_ptr<Component> make() {
    // One instantiation per component type serves as that type's factory, returning it as the base
    // pointer.
    return std::make_shared<T>();
}

}  // namespace

void AddSceneComponentTypes(const std::function<void(std::string, ComponentFactory, FieldSetter)>& add) {
    add("SpriteRenderer", make<SpriteRenderer>, ReadFieldsWith("SpriteRenderer", &setSpriteRendererFields));
    add("Light2D", make<Light2D>, ReadFieldsWith("Light2D", &setLightFields));
    add("ParticleSystem", make<ParticleSystem>, ReadFieldsWith("ParticleSystem", &setParticleFields));
    add("Animation", make<Animation>, ReadFieldsWith("Animation", &setAnimationFields));
    add("Animator", make<Animator>, ReadFieldsWith("Animator", &setAnimatorFields));
    add("Grid", make<Grid>, ReadFieldsWith("Grid", &setGridFields));
    add("VideoPlayer", make<VideoPlayer>, ReadFieldsWith("VideoPlayer", &setVideoFields));
}

}  // namespace platform
