// Configuration: the table reader scripts read every gameplay table with, the configuration
// manager, and the localized texts and images. Rows and the parsers' results reach scripts as host
// arrays (a[i] from 0, .Length); GetLine's array is the stored row.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "config/ConfigReader.h"
#include "config/TextLanguage.h"
#include "config/UIImageLanguage.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterConfig(bind::Module& host) {
    using R = ConfigReader;
    // The five GetCellInfoCombine lambdas take a reader only so that scripts can call them as
    // methods; they call static functions and leave that reader unused, so it does not matter
    // which reader a script calls them on. LineCount has no setter, whereas configPath can be
    // assigned.
    host.Class<R>("ConfigReader")
        .Constructor<>()
        .Function("GetLine", &R::GetLine)
        .Function("GetCell", &R::GetCell)
        .Function("GetCellInfoCombine1", [](R&, std::string_view s) { return R::GetCellInfoCombine1(s); })
        .Function("GetCellInfoCombine2", [](R&, std::string_view s) { return R::GetCellInfoCombine2(s); })
        .Function("GetCellInfoCombine3", [](R&, std::string_view s) { return R::GetCellInfoCombine3(s); })
        .Function("GetCellInfoCombine4", [](R&, std::string_view s) { return R::GetCellInfoCombine4(s); })
        .Function("GetCellInfoCombine5", [](R&, std::string_view s) { return R::GetCellInfoCombine5(s); })
        .Function("Clear", &R::Clear)
        .Function("ReadConfig", &R::ReadConfig)
        .Function("ReadConfig_Editor", &R::ReadConfig_Editor)
        .Property("LineCount", &R::LineCount)
        .Field("configPath", &R::configPath);

    // Reached reflectively: not part of the generated surface, the same members.
    host.Reflect<ConfigManager>("ConfigManager")
        .Base<platform::Component>()
        .StaticProperty("Instance", &ConfigManager::Instance)
        .Constant("MaxLoadCount", ConfigManager::MaxLoadCount)
        .Function("LoadAllConfig", &ConfigManager::LoadAllConfig)
        .StaticFunction("LoadTextLanguageCfg", &ConfigManager::LoadTextLanguageCfg)
        .StaticFunction("GetTextLanguage", [](const std::string& id, std::optional<std::vector<std::string>> args) {
            // A call without args passes an empty span; one with {"a", "b"} passes a span of two.
            // The span points into args, the lambda's own parameter, so it is valid only until
            // GetTextLanguage returns and must not be kept.
            return ConfigManager::GetTextLanguage(id, args ? std::span<const std::string>(*args) : std::span<const std::string>());
        })
        .StaticProperty("text_readLine", [] { return ConfigManager::text_readLine; })
        .StaticProperty("text_readIndex", [] { return ConfigManager::text_readIndex; });
    // LanguageId is a plain field: assigning it stores the value and runs no other code, so
    // SetText is a separate call.
    host.Reflect<TextLanguage>("TextLanguage")
        .Base<platform::Behaviour>()
        .Field("LanguageId", &TextLanguage::LanguageId)
        .Function("SetText", &TextLanguage::SetText);
    // Has the same two members as TextLanguage but shares only the Behaviour base in the bindings,
    // so a member added to one must be bound on the other too if both are to have it.
    host.Reflect<TextLanguageRich>("TextLanguageRich")
        .Base<platform::Behaviour>()
        .Field("LanguageId", &TextLanguageRich::LanguageId)
        .Function("SetText", &TextLanguageRich::SetText);
    // Takes the language number first, then the sprite by shared pointer. Both can be replaced
    // later through the fields.
    host.Class<UIImageLanguageInfo>("UIImageLanguageInfo")
        .Constructor<int32_t, std::shared_ptr<platform::Sprite>>()
        .Field("languageType", &UIImageLanguageInfo::languageType)
        .Field("sprite", &UIImageLanguageInfo::sprite);
    host.Reflect<UIImageLanguage>("UIImageLanguage")
        .Base<platform::Behaviour>()
        .Field("infoList", &UIImageLanguage::infoList)
        .Function("GetEnableList", &UIImageLanguage::GetEnableList)
        .Function("GetEnableLangType", &UIImageLanguage::GetEnableLangType);
}

}  // namespace tavimoor::surface
