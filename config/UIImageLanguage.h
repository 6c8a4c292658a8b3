#pragma once
// Per-language pictures of an image element (titles and buttons with text drawn in): when the
// component is created, the image takes the sprite authored for the current language
// (RunSettings::Language) at its native pixel size; without one it keeps its authored sprite and
// size. It does not follow later language changes. GetEnableList/GetEnableLangType serve the
// authoring of the list: the languages 0 to 8 that have no sprite yet, after "Choose".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

struct UIImageLanguageInfo {
    UIImageLanguageInfo() = default;
    UIImageLanguageInfo(int32_t languageType, std::shared_ptr<platform::Sprite> sprite)
        : languageType(languageType), sprite(std::move(sprite)) {}
    int32_t languageType = 0;  // an ELanguage value
    std::shared_ptr<platform::Sprite> sprite;
};

class UIImageLanguage : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "UIImageLanguage"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<UIImageLanguage>(*this); }

    std::vector<UIImageLanguageInfo> infoList;

    // The first entry of the current language into the element's Image, at native size.
    void Apply();
    std::vector<std::string> GetEnableList() const;
    int32_t GetEnableLangType(int32_t idx) const;

protected:
    void Awake() override { Apply(); }

private:
    bool used(int32_t language) const;
};

// Makes UIImageLanguage known to templates (field "infoList"; docs/content.md).
void RegisterImageLanguageComponent();

}  // namespace tavimoor
