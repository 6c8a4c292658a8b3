#include "base/BuildSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <limits>
#include <utility>
#include <stdexcept>
#include <type_traits>

namespace tavimoor {

namespace {

template <class T>
void read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    const auto wrongType = [key] { return std::runtime_error(std::string("build.json: \"") + key + "\" has the wrong type"); };
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Whole numbers only, inside the setting's range: nothing is truncated or wrapped.
        if (!it->is_number_integer()) throw wrongType();
        const auto v = it->get<int64_t>();
        if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())
                                     : (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                                        v > static_cast<int64_t>(std::numeric_limits<T>::max())))
            throw std::runtime_error(std::string("build.json: \"") + key + "\" is out of range");
        out = static_cast<T>(v);
    } else {
        try {
            out = it->get<T>();
        } catch (const nlohmann::json::exception&) {
            throw wrongType();
        }
    }
}

}  // namespace

BuildSettings BuildSettings::Parse(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string("build.json is malformed: ") + e.what());
    }
    if (!j.is_object()) throw std::runtime_error("build.json must hold one JSON object");
    BuildSettings s;
    read(j, "HotUpdateURL", s.HotUpdateURL);
    read(j, "bUseEditorHotUpdateTest", s.bUseEditorHotUpdateTest);
    read(j, "Version", s.Version);
    read(j, "TextKey", s.TextKey);
    // Written as a 32-bit byte count in front of every bundle.
    int32_t prefix = static_cast<int32_t>(s.BundlePrefixLength);
    read(j, "BundlePrefixLength", prefix);
    if (prefix < 0) throw std::runtime_error("build.json: \"BundlePrefixLength\" must not be negative");
    s.BundlePrefixLength = static_cast<uint32_t>(prefix);
    read(j, "ApplicationVersion", s.ApplicationVersion);
    read(j, "AdmobUnitId", s.AdmobUnitId);
    read(j, "AudienceNetworkPlacementId", s.AudienceNetworkPlacementId);
    read(j, "AppsFlyerDevKey", s.AppsFlyerDevKey);
    read(j, "HotUpdatePublicKey", s.HotUpdatePublicKey);
    for (auto [key, value] : {std::pair<const char*, int32_t*>{"NetDispatchMaxMessagesPerFrame", &s.NetDispatchMaxMessagesPerFrame},
                              {"NetDispatchMaxMillisecondsPerFrame", &s.NetDispatchMaxMillisecondsPerFrame},
                              {"NetReceiveQueueMaxMessages", &s.NetReceiveQueueMaxMessages},
                              {"NetReceiveQueueMaxMB", &s.NetReceiveQueueMaxMB},
                              {"ScriptMemoryLimitMB", &s.ScriptMemoryLimitMB},
                              {"LogFilesKept", &s.LogFilesKept}}) {
        read(j, key, *value);
        if (*value < 1) throw std::runtime_error(std::string("build.json: \"") + key + "\" must be at least 1");
    }
    read(j, "Revision", s.Revision);
    if (s.Revision < 0) throw std::runtime_error("build.json: \"Revision\" must not be negative");
    read(j, "AllowUnsignedHotUpdate", s.AllowUnsignedHotUpdate);
    read(j, "HotUpdateMinBytesPerSecond", s.HotUpdateMinBytesPerSecond);
    if (s.HotUpdateMinBytesPerSecond < 0)
        throw std::runtime_error("build.json: \"HotUpdateMinBytesPerSecond\" must not be negative");
    read(j, "HotUpdateMinRateSeconds", s.HotUpdateMinRateSeconds);
    if (s.HotUpdateMinRateSeconds <= 0) throw std::runtime_error("build.json: \"HotUpdateMinRateSeconds\" must be positive");
    read(j, "HotUpdateDeadlineSeconds", s.HotUpdateDeadlineSeconds);
    if (s.HotUpdateDeadlineSeconds <= 0) throw std::runtime_error("build.json: \"HotUpdateDeadlineSeconds\" must be positive");
    read(j, "HotUpdateMaxConnectionsPerHost", s.HotUpdateMaxConnectionsPerHost);
    if (s.HotUpdateMaxConnectionsPerHost < 1)
        throw std::runtime_error("build.json: \"HotUpdateMaxConnectionsPerHost\" must be at least 1");
    if (!s.TextKey.empty() && static_cast<unsigned char>(s.TextKey[0]) >= 0xD0)
        throw std::runtime_error("build.json: \"TextKey\" must start with a character below U+0400");
    return s;
}

BuildSettings BuildSettings::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::string BuildSettings::ToJson() const {
    nlohmann::json j = {
        {"HotUpdateURL", HotUpdateURL},
        {"bUseEditorHotUpdateTest", bUseEditorHotUpdateTest},
        {"Version", Version},
        {"TextKey", TextKey},
        {"BundlePrefixLength", BundlePrefixLength},
        {"ApplicationVersion", ApplicationVersion},
        {"AdmobUnitId", AdmobUnitId},
        {"AudienceNetworkPlacementId", AudienceNetworkPlacementId},
        {"AppsFlyerDevKey", AppsFlyerDevKey},
        {"HotUpdatePublicKey", HotUpdatePublicKey},
        {"NetDispatchMaxMessagesPerFrame", NetDispatchMaxMessagesPerFrame},
        {"NetDispatchMaxMillisecondsPerFrame", NetDispatchMaxMillisecondsPerFrame},
        {"NetReceiveQueueMaxMessages", NetReceiveQueueMaxMessages},
        {"NetReceiveQueueMaxMB", NetReceiveQueueMaxMB},
        {"ScriptMemoryLimitMB", ScriptMemoryLimitMB},
        {"LogFilesKept", LogFilesKept},
        {"Revision", Revision},
        {"AllowUnsignedHotUpdate", AllowUnsignedHotUpdate},
        {"HotUpdateMinBytesPerSecond", HotUpdateMinBytesPerSecond},
        {"HotUpdateMinRateSeconds", HotUpdateMinRateSeconds},
        {"HotUpdateDeadlineSeconds", HotUpdateDeadlineSeconds},
        {"HotUpdateMaxConnectionsPerHost", HotUpdateMaxConnectionsPerHost},
    };
    return j.dump(2) + "\n";
}

}  // namespace tavimoor
