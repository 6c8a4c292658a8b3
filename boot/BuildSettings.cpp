/*
 * Converts build.json text to a BuildSettings value and back. Load passes the file's contents to
 * Parse, which requires a single JSON object and copies the known keys over the defaults; ToJson
 * writes the same keys, so a new setting must be added to both to survive a round trip. A missing
 * file yields the defaults, while malformed text or a wrongly typed value throws.
 */
#include "boot/BuildSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tavimoor {

namespace {

template <class T>
void read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    // An absent key and an explicit null both leave out untouched, so the default survives.
    if (it == j.end() || it->is_null()) return;
    try {
        out = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(std::string("build.json: \"") + key + "\" has the wrong type");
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
    read(j, "BundlePrefixLength", s.BundlePrefixLength);
    read(j, "ApplicationVersion", s.ApplicationVersion);
    read(j, "AdmobUnitId", s.AdmobUnitId);
    read(j, "AudienceNetworkPlacementId", s.AudienceNetworkPlacementId);
    read(j, "AppsFlyerDevKey", s.AppsFlyerDevKey);
    read(j, "HotUpdatePublicKey", s.HotUpdatePublicKey);
    // Tests the UTF-8 lead byte: U+03FF starts with 0xCF and U+0400 with 0xD0. Without the cast, a
    // signed char would be negative here and never reach 0xD0.
    if (!s.TextKey.empty() && static_cast<unsigned char>(s.TextKey[0]) >= 0xD0)
        throw std::runtime_error("build.json: \"TextKey\" must start with a character below U+0400");
    return s;
}

BuildSettings BuildSettings::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code overload, a failed lookup returns false instead of throwing, so it also
    // gives the defaults.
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
    };
    // Keys come out in alphabetical order, since the library's default object type sorts them.
    return j.dump(2) + "\n";
}

}  // namespace tavimoor
