#pragma once
// What the scene draws, as state only (a renderer reads it and changes nothing): renderers with
// their sorting layer, order and material, sprite renderers, 2D lights, and shaders by name.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/io/Assets.h"
#include "platform/world/Behaviour.h"

namespace platform {

// A shader known by name. Shaders are code the renderer owns; scripts and materials name them.
// Find gives the same object for the same name for the whole process.
class Shader : public Object {
public:
    explicit Shader(std::string name) : Object(std::move(name)) {}
    static std::shared_ptr<Shader> Find(const std::string& name);
    // A stable number for a property name (the same name, the same number).
    static int32_t PropertyToID(const std::string& name);
};

class Renderer : public Behaviour {
public:
    std::string_view typeName() const override { return "Renderer"; }

    // Drawn in sorting-layer order ("Default" first, then layers by name as the renderer lists
    // them), then by sortingOrder, lower first.
    std::string sortingLayerName = "Default";
    int32_t sortingOrder = 0;
    // The renderer's own material: the shared one copied on first use, so that changes stay on
    // this renderer (nullptr when it has none).
    std::shared_ptr<Material> material();
    std::shared_ptr<Material> sharedMaterial;
    void SetMaterial(std::shared_ptr<Material> m) { sharedMaterial = std::move(m); instanced_ = false; }

protected:
    // For a copy (Instantiate of the object): it draws with the original's material, its own or
    // shared, and makes its own copy of it when first asked for `material()`.
    void CopiedFrom(const Renderer&) { instanced_ = false; }

private:
    bool instanced_ = false;
};

class SpriteRenderer : public Renderer {
public:
    std::string_view typeName() const override { return "SpriteRenderer"; }
    std::shared_ptr<Component> Clone() const override {
        auto copy = std::make_shared<SpriteRenderer>(*this);
        copy->CopiedFrom(*this);
        return copy;
    }
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    // The sprite's size in world units at 100 pixels a unit, before the object's scale.
    Vector2 size() const;
};

enum class Light2DType : int32_t { Freeform = 0, Sprite = 1, Parametric = 2, Point = 3, Global = 4 };

class Light2D : public Behaviour {
public:
    std::string_view typeName() const override { return "Light2D"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Light2D>(*this); }
    Light2DType lightType = Light2DType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    // The reach of a point light (its outer radius) and its inner, full-strength radius.
    float pointLightOuterRadius = 1;
    float pointLightInnerRadius = 0;
    // A spot light's cone in degrees (360: all round).
    float pointLightOuterAngle = 360;
    float pointLightInnerAngle = 360;
};

}  // namespace platform
