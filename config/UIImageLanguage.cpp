#include "config/UIImageLanguage.h"

#include <nlohmann/json.hpp>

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
constexpr int32_t kLanguageCount = 10;
constexpr int32_t kOffered = 9;  // 0 to 8: Portugal is never offered

}  // namespace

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

int32_t UIImageLanguage::GetEnableLangType(int32_t idx) const {
    int32_t count = 0;
    for (int32_t v = 0; v < kOffered; ++v)
        if (!used(v) && ++count == idx) return v;
    return 0;
}

namespace {

// "infoList": [ { "languageType": "English" | 2, "sprite": {"asset": "Assets/....png"} }, ... ]
void setFields(platform::Component& component, const nlohmann::json& fields, const platform::TemplateContext& context) {
    auto& c = static_cast<UIImageLanguage&>(component);
    platform::FieldReader reader("UIImageLanguage", fields, context);
    const nlohmann::json* list = reader.find("infoList");
    if (list == nullptr) return;
    const char* expected = "an array of {languageType, sprite}";
    if (!list->is_array()) reader.fail("infoList", expected);
    std::vector<UIImageLanguageInfo> entries;
    for (const auto& item : *list) {
        if (!item.is_object()) reader.fail("infoList", expected);
        UIImageLanguageInfo info;
        if (auto it = item.find("languageType"); it != item.end()) {
            int32_t v = -1;
            if (it->is_number_integer()) v = it->get<int32_t>();
            if (it->is_string())
                for (int32_t i = 0; i < kLanguageCount; ++i)
                    if (*it == kLanguageNames[i]) v = i;
            if (v < 0 || v >= kLanguageCount) reader.fail("infoList", "entries whose languageType is an ELanguage name or number");
            info.languageType = v;
        }
        if (auto it = item.find("sprite"); it != item.end() && !it->is_null()) {
            if (!it->is_object() || !it->contains("asset")) reader.fail("infoList", "entries whose sprite is an {\"asset\": path}");
            nlohmann::json one = {{"sprite", *it}};
            platform::FieldReader spriteReader("UIImageLanguage", one, context);
            spriteReader.sprite("sprite", info.sprite);
        }
        entries.push_back(std::move(info));
    }
    c.infoList = std::move(entries);
}

}  // namespace

void RegisterImageLanguageComponent() {
    platform::ComponentRegistry::Register("UIImageLanguage", [] { return std::make_shared<UIImageLanguage>(); }, &setFields);
}

}  // namespace tavimoor
