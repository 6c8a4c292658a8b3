// The host types scripts reach only through reflective access: the same declarations as the
// generated surface, registered with Reflect, so their members are looked up by name on each use.
// Types that belong to a module's own surface file (NetWork, the sessions, IPConfig) are there.
#include "base/MultiKeyDictionary.h"
#include "boot/InitData.h"
#include "config/ConfigManager.h"
#include "config/TextLanguage.h"
#include "content/AtlasLoader.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "services/analytics/FaceBook.h"
#include "services/capture/ExceptionCatcher.h"
#include "script/surface/Registrations.h"

namespace tavimoor::surface {

// Members that suit scripts as they are get bound by pointer; the lambdas adapt the rest, turning
// optional arguments into spans, sizes into int32_t and missing entries into empty results.
void RegisterReflected(bind::Module& host) {
    using platform::Behaviour;
    using platform::Component;

    // MaxLoadCount is taken once, at registration. The two text_read values go through lambdas
    // that read the variables again on each access, so scripts see how they stand at that moment.
    host.Reflect<ConfigManager>("ConfigManager")
        .Base<Component>()
        .StaticProperty("Instance", &ConfigManager::Instance)
        .Constant("MaxLoadCount", ConfigManager::MaxLoadCount)
        .Function("LoadAllConfig", &ConfigManager::LoadAllConfig)
        .StaticFunction("LoadTextLanguageCfg", &ConfigManager::LoadTextLanguageCfg)
        .StaticFunction("GetTextLanguage", [](const std::string& id, std::optional<std::vector<std::string>> args) {
            // Scripts may leave the arguments out, which gives an empty span. Otherwise the span
            // borrows args, which is gone once the lambda returns, so GetTextLanguage must not
            // keep it.
            return ConfigManager::GetTextLanguage(id, args ? std::span<const std::string>(*args) : std::span<const std::string>());
        })
        .StaticProperty("text_readLine", [] { return ConfigManager::text_readLine; })
        .StaticProperty("text_readIndex", [] { return ConfigManager::text_readIndex; });

    // The scrambling of the run's content.
    const auto encoder = []() -> const ResEncoder& { return ResourceManager::Current().Encoder(); };
    // The members capture the lambda and not a ResEncoder, so the current manager is asked at each
    // use and no reference to an earlier encoder is held.
    host.Reflect<ResEncoder>("ResEncoder")
        .StaticProperty("maingame", [encoder] { return static_cast<double>(encoder().BundlePrefixLength()); })
        .StaticFunction("EncodeTxt", [encoder](const std::string& s) { return encoder().EncodeTxt(s); })
        .StaticFunction("DecodeTxt", [encoder](const std::string& s) { return encoder().DecodeTxt(s); });

    host.Reflect<AtlasLoader>("AtlasLoader").Base<Behaviour>();

    // TextLanguage and TextLanguageRich have matching entries but are bound separately, as a
    // change to one entry does not reach the other.
    host.Reflect<TextLanguage>("TextLanguage")
        .Base<Behaviour>()
        .Field("LanguageId", &TextLanguage::LanguageId)
        .Function("SetText", &TextLanguage::SetText);
    host.Reflect<TextLanguageRich>("TextLanguageRich")
        .Base<Behaviour>()
        .Field("LanguageId", &TextLanguageRich::LanguageId)
        .Function("SetText", &TextLanguageRich::SetText);

    host.Reflect<InitData>("InitData").Base<Component>();

    host.Reflect<FaceBook>("FaceBook")
        .Base<Component>()
        .StaticProperty("Instance", &FaceBook::Instance)
        .Function("LogEvent", &FaceBook::LogEvent);

    host.Reflect<ExceptionCatcher>("ExceptionCatcher")
        .Base<Component>()
        .Constant("kCapacity", static_cast<int32_t>(ExceptionCatcher::kCapacity))
        .Property("logQueueCount", [](const ExceptionCatcher& c) { return static_cast<int32_t>(c.logQueueCount()); });

    // The two-level map as scripts use it: text keys and values.
    using Dictionary = MultiKeyDictionary<std::string, std::string, std::string>;
    // Set creates the record for k1 when it is new and overwrites an existing k2. Remove drops k1
    // with everything under it and tells whether it was there. Count is the number of first keys:
    // after setting (a, x) and (a, y) it is 1.
    host.Reflect<Dictionary>("MultiKeyDictionary")
        .Constructor<>()
        .Function("ContainsKey", &Dictionary::ContainsKey)
        .Function("Get", [](const Dictionary& d, const std::string& k1, const std::string& k2) -> std::optional<std::string> {
            // Lookup goes through find because operator[] would add an empty record for a missing
            // key. Either key missing gives nullopt.
            auto outer = d.find(k1);
            if (outer == d.end()) return std::nullopt;
            auto inner = outer->second.find(k2);
            return inner == outer->second.end() ? std::nullopt : std::optional<std::string>(inner->second);
        })
        .Function("Set", [](Dictionary& d, const std::string& k1, const std::string& k2, const std::string& v) { d[k1][k2] = v; })
        .Function("Remove", [](Dictionary& d, const std::string& k1) { return d.erase(k1) != 0; })
        .Property("Count", [](const Dictionary& d) { return static_cast<int32_t>(d.size()); });
}

}  // namespace tavimoor::surface
