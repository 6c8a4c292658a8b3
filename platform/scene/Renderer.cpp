/*
 * Keeps process-wide tables of shaders and property numbers, each behind its own mutex, and gives
 * a renderer its own material copy and a sprite renderer its world size.
 */
#include "platform/scene/Renderer.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

namespace platform {

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    std::lock_guard lock(mutex);
    auto& s = shaders[name];
    if (!s) s = std::make_shared<Shader>(name);
    return s;
}

int32_t Shader::PropertyToID(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, int32_t, std::less<>> ids;
    std::lock_guard lock(mutex);
    // The candidate number is worked out before the insert, so numbers start at 1 and grow by one;
    // a known name keeps its number and the candidate is dropped.
    auto [it, added] = ids.try_emplace(name, static_cast<int32_t>(ids.size()) + 1);
    return it->second;
}

std::shared_ptr<Material> Renderer::material() {
    if (!sharedMaterial) return nullptr;
    if (!instanced_) {
        // A copy with the same shader and properties, named as the engine names instances.
        auto copy = Material::FromJson(nlohmann::json{{"shader", sharedMaterial->shaderName()},
                                                      {"properties", sharedMaterial->properties()}}
                                           .dump(),
                                       sharedMaterial->name() + " (Instance)");
        // The copy takes the place of sharedMaterial, so later calls return it until SetMaterial
        // clears instanced_.
        sharedMaterial = std::move(copy);
        instanced_ = true;
    }
    return sharedMaterial;
}

Vector2 SpriteRenderer::size() const {
    if (!sprite) return {};
    constexpr float kPixelsPerUnit = 100;
    return {sprite->width() / kPixelsPerUnit, sprite->height() / kPixelsPerUnit};
}

}  // namespace platform
