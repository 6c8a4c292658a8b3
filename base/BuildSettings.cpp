#include "base/BuildSettings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/NearestName.h"

namespace tavimoor {

namespace {

using Member = std::variant<std::string BuildSettings::*, bool BuildSettings::*, int32_t BuildSettings::*,
                            uint32_t BuildSettings::*, int64_t BuildSettings::*, double BuildSettings::*>;

struct Key {
    const char* name;
    Member member;
};

// Every build.json key, in the order ToJson writes them. A new setting is its member in
// BuildSettings.h (with its default) and one line at the end of this table; checks of its value
// go into Parse.
const Key kKeys[] = {
    {"HotUpdateURL", &BuildSettings::HotUpdateURL},
    {"bUseEditorHotUpdateTest", &BuildSettings::bUseEditorHotUpdateTest},
    {"Version", &BuildSettings::Version},
    {"TextKey", &BuildSettings::TextKey},
    {"BundlePrefixLength", &BuildSettings::BundlePrefixLength},
    {"ApplicationVersion", &BuildSettings::ApplicationVersion},
    {"AdmobUnitId", &BuildSettings::AdmobUnitId},
    {"AudienceNetworkPlacementId", &BuildSettings::AudienceNetworkPlacementId},
    {"AppsFlyerDevKey", &BuildSettings::AppsFlyerDevKey},
    {"HotUpdatePublicKey", &BuildSettings::HotUpdatePublicKey},
    {"NetDispatchMaxMessagesPerFrame", &BuildSettings::NetDispatchMaxMessagesPerFrame},
    {"NetDispatchMaxMillisecondsPerFrame", &BuildSettings::NetDispatchMaxMillisecondsPerFrame},
    {"NetReceiveQueueMaxMessages", &BuildSettings::NetReceiveQueueMaxMessages},
    {"NetReceiveQueueMaxMB", &BuildSettings::NetReceiveQueueMaxMB},
    {"ScriptMemoryLimitMB", &BuildSettings::ScriptMemoryLimitMB},
    {"LogFilesKept", &BuildSettings::LogFilesKept},
    {"Revision", &BuildSettings::Revision},
    {"AllowUnsignedHotUpdate", &BuildSettings::AllowUnsignedHotUpdate},
    {"HotUpdateMinBytesPerSecond", &BuildSettings::HotUpdateMinBytesPerSecond},
    {"HotUpdateMinRateSeconds", &BuildSettings::HotUpdateMinRateSeconds},
    {"HotUpdateDeadlineSeconds", &BuildSettings::HotUpdateDeadlineSeconds},
    {"HotUpdateMaxConnectionsPerHost", &BuildSettings::HotUpdateMaxConnectionsPerHost},
};

std::runtime_error problem(const char* key, const std::string& what) {
    return std::runtime_error(std::string("build.json: \"") + key + "\" " + what);
}

template <class T>
const char* typeName() {
    if constexpr (std::is_same_v<T, bool>) return "true or false";
    else if constexpr (std::is_same_v<T, std::string>) return "text";
    else if constexpr (std::is_integral_v<T>) return "a whole number";
    else return "a number";
}

template <class T>
void read(const nlohmann::json& value, const char* key, T& out) {
    const auto wrongType = [&] {
        const std::string shown = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return problem(key, std::string("must be ") + typeName<T>() + ", not " + value.type_name() +
                                (shown.size() <= 40 ? " " + shown : std::string()));
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) throw wrongType();
        out = value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) throw wrongType();
        out = value.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        // Whole numbers only, inside the setting's range: nothing is truncated or wrapped.
        if (!value.is_number_integer()) throw wrongType();
        if (std::is_unsigned_v<T> && value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)
            throw problem(key, "must not be negative");
        const bool inRange = value.is_number_unsigned()
                                 ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                                 : value.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                                       value.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max());
        if (!inRange) throw problem(key, "is out of range");
        out = value.get<T>();
    } else {
        if (!value.is_number()) throw wrongType();
        out = value.get<T>();
    }
}

std::string unknownKeyWarning(const std::string& key) {
    std::vector<std::string_view> names;
    for (const Key& k : kKeys) names.emplace_back(k.name);
    const platform::NearestName nearest = platform::FindNearestName(key, names);
    std::string shown = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "build.json: unknown key " + shown + " is ignored; " + (nearest.close ? "did you mean" : "the nearest known key is") +
           " \"" + std::string(nearest.name) + "\"" + (nearest.close ? "?" : "");
}

}  // namespace

BuildSettings BuildSettings::Parse(const std::string& text, std::vector<std::string>* warnings) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string("build.json is malformed: ") + e.what());
    }
    if (!j.is_object()) throw std::runtime_error("build.json must hold one JSON object");
    BuildSettings s;
    for (const Key& k : kKeys) {
        auto it = j.find(k.name);
        if (it == j.end() || it->is_null()) continue;  // the default
        std::visit([&](auto member) { read(*it, k.name, s.*member); }, k.member);
    }
    if (warnings != nullptr) {
        for (const auto& item : j.items()) {
            const std::string& key = item.key();
            const bool known = std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return key == k.name; });
            if (!known) warnings->push_back(unknownKeyWarning(key));
        }
    }
    for (auto [key, value] : {std::pair<const char*, int32_t*>{"NetDispatchMaxMessagesPerFrame", &s.NetDispatchMaxMessagesPerFrame},
                              {"NetDispatchMaxMillisecondsPerFrame", &s.NetDispatchMaxMillisecondsPerFrame},
                              {"NetReceiveQueueMaxMessages", &s.NetReceiveQueueMaxMessages},
                              {"NetReceiveQueueMaxMB", &s.NetReceiveQueueMaxMB},
                              {"ScriptMemoryLimitMB", &s.ScriptMemoryLimitMB},
                              {"LogFilesKept", &s.LogFilesKept}})
        if (*value < 1) throw std::runtime_error(std::string("build.json: \"") + key + "\" must be at least 1");
    if (s.Revision < 0) throw std::runtime_error("build.json: \"Revision\" must not be negative");
    if (s.HotUpdateMinBytesPerSecond < 0)
        throw std::runtime_error("build.json: \"HotUpdateMinBytesPerSecond\" must not be negative");
    if (s.HotUpdateMinRateSeconds <= 0) throw std::runtime_error("build.json: \"HotUpdateMinRateSeconds\" must be positive");
    if (s.HotUpdateDeadlineSeconds <= 0) throw std::runtime_error("build.json: \"HotUpdateDeadlineSeconds\" must be positive");
    if (s.HotUpdateMaxConnectionsPerHost < 1)
        throw std::runtime_error("build.json: \"HotUpdateMaxConnectionsPerHost\" must be at least 1");
    if (!s.TextKey.empty() && static_cast<unsigned char>(s.TextKey[0]) >= 0xD0)
        throw std::runtime_error("build.json: \"TextKey\" must start with a character below U+0400");
    // Written as a 32-bit signed byte count in front of every bundle.
    if (s.BundlePrefixLength > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error("build.json: \"BundlePrefixLength\" is out of range");
    return s;
}

BuildSettings BuildSettings::Load(const std::filesystem::path& file, std::vector<std::string>* warnings) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), warnings);
}

std::string BuildSettings::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const Key& k : kKeys) std::visit([&](auto member) { j[k.name] = this->*member; }, k.member);
    return j.dump(2) + "\n";
}

}  // namespace tavimoor
