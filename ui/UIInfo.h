#pragma once
// The window layers and a window type's registration.
#include <cstdint>
#include <string>

namespace tavimoor {

// Layers a window is attached to, lowest first. No member is 0.
enum class eCanvasLayer : int32_t { Bottom = 1, Middle = 2, Top = 3 };

// A window type's registration: copied on assignment.
struct sUIInfo {
    sUIInfo() = default;
    sUIInfo(std::string uIType, std::string templatePath, eCanvasLayer canvasLayer)
        : UIType(std::move(uIType)), TemplatePath(std::move(templatePath)), CanvasLayer(canvasLayer) {}
    std::string UIType;
    std::string TemplatePath;
    eCanvasLayer CanvasLayer = static_cast<eCanvasLayer>(0);  // empty: no layer
};

}  // namespace tavimoor
