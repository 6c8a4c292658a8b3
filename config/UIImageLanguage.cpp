/*
 * Picks the sprite of the current language for an image, and lists the languages that still lack
 * one. The field reader fills infoList, Awake runs Apply on it, and the two GetEnable methods turn
 * the same list into a menu and a menu position back into a language value.
 */
#include "config/UIImageLanguage.h"

#include "base/RunSettings.h"
#include "platform/widgets/Image.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "platform/world/GameObject.h"

namespace tavimoor {

namespace {

// ELanguage's enumerator names by value.
constexpr const char* kLanguageNames[] = {"ChineseSimplified", "ChineseTraditional", "English", "Japanese", "Korean",
                                          "German", "French", "Arabic", "Spain", "Portugal"};
constexpr int32_t kOffered = 9;  // 0 to 8: Portugal is never offered

}  // namespace

// The first entry of the language decides: a later duplicate is never reached, even when the
// element has no Image.
void UIImageLanguage::Apply() {
    if (infoList.empty()) return;
    int32_t current = RunSettings::Language();
    for (const auto& entry : infoList) {
        if (entry.languageType != current) continue;
        if (auto* image = gameObject()->GetComponent<platform::Image>()) {
            image->sprite = entry.sprite;
            image->SetNativeSize();
        }
        return;
    }
}

bool UIImageLanguage::used(int32_t language) const {
    for (const auto& entry : infoList)
        if (entry.languageType == language) return true;
    return false;
}

std::vector<std::string> UIImageLanguage::GetEnableList() const {
    std::vector<std::string> out{"Choose"};
    for (int32_t v = 0; v < kOffered; ++v)
        if (!used(v)) out.emplace_back(kLanguageNames[v]);
    return out;
}

// Counts the unused languages in the order GetEnableList writes them, so idx is a position in that
// list. With 0 and 2 used, the list starts Choose, ChineseTraditional, Japanese, and idx 2 gives
// 3. Position 0 and positions past the end give 0, which is also ChineseSimplified's value.
int32_t UIImageLanguage::GetEnableLangType(int32_t idx) const {
    int32_t count = 0;
    for (int32_t v = 0; v < kOffered; ++v)
        if (!used(v) && ++count == idx) return v;
    return 0;
}

namespace {

// "infoList": [ { "languageType": "English" | 2, "sprite": {"asset": "Assets/....png"} }, ... ]
void setFields(UIImageLanguage& c, platform::FieldReader& r) {
    // Gathered aside, so infoList keeps its entries when the reader reports no list.
    std::vector<UIImageLanguageInfo> entries;
    if (r.entries("infoList", [&](platform::FieldReader& entry) {
            UIImageLanguageInfo& info = entries.emplace_back();
            entry.enumeration("languageType", info.languageType, kLanguageNames);
            entry.sprite("sprite", info.sprite);
        }))
        c.infoList = std::move(entries);
}

}  // namespace

void RegisterImageLanguageComponent() {
    platform::ComponentRegistry::Register("UIImageLanguage", [] { return std::make_shared<UIImageLanguage>(); },
                                          platform::ReadFieldsWith("UIImageLanguage", &setFields));
}

}  // namespace tavimoor
