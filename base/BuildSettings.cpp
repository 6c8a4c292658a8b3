/*
 * Turns the text of build.json into a BuildSettings and back, and describes its keys for the
 * documentation, all driven by the one table kKeys. Each row ties a key name to a pointer to a
 * member, so Parse, Describe and ToJson loop over the rows and let std::visit pick the code for
 * that member's type. Parse starts from the defaults, fills in the keys it finds, gathers
 * warnings, and then checks the finished struct against the rows' bounds and two rules for text.
 * Load puts the file reading in front of Parse. The table is constant and the only thing shared,
 * so calls do not depend on each other.
 */
#include "base/BuildSettings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/JsonDepth.h"
#include "platform/core/NearestName.h"

namespace tavimoor {

namespace {

using Member = std::variant<std::string BuildSettings::*, bool BuildSettings::*, int32_t BuildSettings::*,
                            uint32_t BuildSettings::*>;

// One row of the table. Rows use designated initializers, which must follow the order of these
// fields. The default is not repeated here, because it comes from a default-constructed
// BuildSettings.
struct Key {
    // Matched exactly, including case, and also used as the key in error messages and in the JSON
    // that ToJson writes.
    const char* name;
    // The alternative held here decides how the value is read, checked and described. A further
    // member type needs an alternative in Member and a look at read, typeName and typeText, whose
    // last branches treat whatever is neither bool nor text as a whole number.
    Member member;
    // Whole numbers: the smallest and the largest value accepted, where narrower than the member's type.
    std::optional<int64_t> least = {};
    // Both bounds are inclusive. An empty one leaves that side to the range of the member's type,
    // which read enforces.
    std::optional<int64_t> most = {};
    // The type as documented, where it says more than the member's type and bounds do.
    const char* type = nullptr;
    // Markdown for the documentation table; parsing does not use it.
    const char* meaning = "";
};

using BS = BuildSettings;

// Every build.json key. A new setting is its member in BuildSettings.h (with its default) and one
// line at the end of this table; docs/content.md shows the table (`make settings-doc`).
const Key kKeys[] = {
    {.name = "HotUpdateURL", .member = &BS::HotUpdateURL,
     .meaning = "the hot-update location: `<HotUpdateURL>/AssetBundles/…` holds what `pack` writes to "
                "`OUT/hotupdate/AssetBundles/`. `run --hot-update URL` overrides it; scripts read and write it as "
                "`GameMain.Instance.HotUpdateURL`. Empty: no upgrade is looked for."},
    {.name = "bUseEditorHotUpdateTest", .member = &BS::bUseEditorHotUpdateTest,
     .meaning = "on `editor-windows` only: fetch the hot-update manifest from `HotUpdateURL` (the Android folder) "
                "instead of the project's local `AssetBundles/` folder."},
    {.name = "Version", .member = &BS::Version,
     .meaning = "the content version: the folder `AssetBundles/<Version>/` that `pack` fills and the host asks for, "
                "and what `gameversioninfo.ab` holds."},
    {.name = "TextKey", .member = &BS::TextKey,
     .meaning = "the scrambling key of script modules and tables (`.txt` assets); only its first character is used, "
                "and it must lie below U+0400 (a Latin letter or digit, for one). Empty: texts are stored as they are."},
    // Written as a 32-bit signed byte count in front of every bundle.
    {.name = "BundlePrefixLength", .member = &BS::BundlePrefixLength, .least = 0,
     .most = std::numeric_limits<int32_t>::max(),
     .meaning = "the number of bytes each bundle file starts with, a copy of its own first bytes, before the zip "
                "archive; the host skips them when it opens a bundle on the device platforms."},
    {.name = "ApplicationVersion", .member = &BS::ApplicationVersion,
     .meaning = "the application version the run reports when `--app-version` is not given (empty: `1.0`); a change "
                "of it drops the downloaded content at the next start."},
    {.name = "AdmobUnitId", .member = &BS::AdmobUnitId,
     .meaning = "the rewarded-ad unit of the first ad network (`AdmobScript`)."},
    {.name = "AudienceNetworkPlacementId", .member = &BS::AudienceNetworkPlacementId,
     .meaning = "the rewarded-video placement of the second ad network (`FacebookAudienceNetwork`)."},
    {.name = "AppsFlyerDevKey", .member = &BS::AppsFlyerDevKey,
     .meaning = "the key of the attribution service (`AppsFlyerObject`)."},
    {.name = "HotUpdatePublicKey", .member = &BS::HotUpdatePublicKey, .type = "text: 64 hexadecimal digits, or `\"\"`",
     .meaning = "the Ed25519 public key (32 raw bytes in hex) of the hot-update manifest and version file, as "
                "`tavimoor public-key FILE` prints it for the signing key FILE. Set, the host accepts a remote manifest "
                "or version file only with a valid signature beside it (`versioninfo.ab.sig`, "
                "`gameversioninfo.ab.sig`) by the matching private key "
                "(`tavimoor pack --sign-key FILE`, a PEM key as `openssl genpkey -algorithm ed25519` writes it); `pack` "
                "refuses a signing key that does not match. Empty: remote content is refused on the device platforms "
                "unless `AllowUnsignedHotUpdate` is true, and accepted unsigned in the authoring editor (see "
                "`docs/hot-update.md`)."},
    {.name = "NetDispatchMaxMessagesPerFrame", .member = &BS::NetDispatchMaxMessagesPerFrame, .least = 1,
     .meaning = "the received records one session's `Update` hands to the scripts at most (bodies it drops, "
                "undecodable or unregistered, count too); the rest wait for the next `Update`."},
    {.name = "NetDispatchMaxMillisecondsPerFrame", .member = &BS::NetDispatchMaxMillisecondsPerFrame, .least = 1,
     .meaning = "the time one session's `Update` may spend handing records over before the rest wait."},
    {.name = "NetReceiveQueueMaxMessages", .member = &BS::NetReceiveQueueMaxMessages, .least = 1,
     .meaning = "a session stops reading its socket while this many received records (dropped bodies "
                "included) wait for `Update`."},
    {.name = "NetReceiveQueueMaxMB", .member = &BS::NetReceiveQueueMaxMB, .least = 1,
     .meaning = "the same, counted in MiB of waiting record bodies."},
    {.name = "ScriptMemoryLimitMB", .member = &BS::ScriptMemoryLimitMB, .least = 1,
     .meaning = "the heap the scripts' Lua environment may use; beyond it allocations fail with \"not enough memory\"."},
    {.name = "LogFilesKept", .member = &BS::LogFilesKept, .least = 1,
     .meaning = "log capture files kept of each kind (`Logs-…`, `Log-TerminateEx-…`) in the data directory; older "
                "ones are removed."},
    // Signed with the hot-update manifest.
    {.name = "Revision", .member = &BS::Revision, .least = 0,
     .meaning = "the content revision of this release within one `Version`; each release raises it. A host refuses "
                "remote content of a lower revision than the one it has installed."},
    {.name = "AllowUnsignedHotUpdate", .member = &BS::AllowUnsignedHotUpdate,
     .meaning = "accept unsigned remote content on the device platforms too."},
    {.name = "HotUpdateMinBytesPerSecond", .member = &BS::HotUpdateMinBytesPerSecond, .least = 0,
     .meaning = "a bundle download slower than this, averaged over `HotUpdateMinRateSeconds`, fails the upgrade; 0: "
                "only a full stall does."},
    {.name = "HotUpdateMinRateSeconds", .member = &BS::HotUpdateMinRateSeconds, .least = 1,
     .meaning = "the window of that average, in seconds."},
    {.name = "HotUpdateDeadlineSeconds", .member = &BS::HotUpdateDeadlineSeconds, .least = 1,
     .meaning = "the longest a whole upgrade may take, from `CheckVersion` to its commit."},
    {.name = "HotUpdateMaxConnectionsPerHost", .member = &BS::HotUpdateMaxConnectionsPerHost, .least = 1,
     .meaning = "the connections to the hot-update server at once; every download of an upgrade still starts at "
                "once, and those beyond the cap wait for a connection to come free."},
    {.name = "ScriptCallTimeoutSeconds", .member = &BS::ScriptCallTimeoutSeconds, .least = 0,
     .meaning = "the longest one call into the scripts (an entry point such as `LuaMain.Update`, a callback, a "
                "console line) may run; a call still running then is stopped with a script error naming it, and "
                "the game goes on. 0: calls are not timed."},
    {.name = "PhysicsMaxContacts", .member = &BS::PhysicsMaxContacts, .least = 1,
     .meaning = "the most 2D contacts (pairs of colliders whose bounds overlap) the physics keeps at once, which bounds "
                "the time and memory of a step; beyond it a newly overlapping pair passes through until contacts end, "
                "and a warning is logged."},
    {.name = "WindowTitle", .member = &BS::WindowTitle,
     .meaning = "the title of the desktop window (`run --window`, `make play`)."},
    {.name = "ScreenWidth", .member = &BS::ScreenWidth, .least = 1, .most = 16384,
     .meaning = "the screen's width in pixels when `run --screen` does not give one; the desktop window opens at "
                "this size (halved while larger than 1600 × 1000)."},
    {.name = "ScreenHeight", .member = &BS::ScreenHeight, .least = 1, .most = 16384,
     .meaning = "the screen's height in pixels, the same way."},
    {.name = "Orientation", .member = &BS::Orientation, .type = "text: `\"Portrait\"`, `\"Landscape\"` or `\"\"`",
     .meaning = "the screen's orientation: `Portrait` makes the screen taller than wide and `Landscape` wider than "
                "tall, swapping `ScreenWidth` and `ScreenHeight` where they say otherwise; empty: as they say. "
                "`run --screen` is taken as it is."},
    {.name = "WatchRestartsScripts", .member = &BS::WatchRestartsScripts,
     .meaning = "under `run --watch`: every change restarts the scripts (as `--watch-restart` asks) instead of "
                "reloading the changed script modules in place."},
};

// Returns the exception instead of throwing it, so the throw stays visible at the place of the
// check.
std::runtime_error problem(const char* key, const std::string& what) {
    return std::runtime_error(std::string("build.json: \"") + key + "\" " + what);
}

// The wording for error messages; typeText has the one for the documentation.
template <class T>
const char* typeName() {
    if constexpr (std::is_same_v<T, bool>) return "true or false";
    else if constexpr (std::is_same_v<T, std::string>) return "text";
    else return "a whole number";
}

// Stores one JSON value in a member without any conversion between types, or throws and leaves the
// member as it was. The limits checked here are those of T; the row's narrower ones wait for
// checkBounds.
template <class T>
void read(const nlohmann::json& value, const char* key, T& out) {
    // Builds the message only when a check fails. For "Version": "2" it ends in: must be a whole
    // number, not string "2".
    const auto wrongType = [&] {
        // Dumped on one line with line breaks escaped, and with bad UTF-8 replaced, since the
        // default handler would throw a different exception from inside the error path.
        const std::string shown = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // A value whose dump is longer than 40 bytes is left out and only its type is named, so a
        // large object or array cannot flood the message.
        return problem(key, std::string("must be ") + typeName<T>() + ", not " + value.type_name() +
                                (shown.size() <= 40 ? " " + shown : std::string()));
    };
    if constexpr (std::is_same_v<T, bool>) {
        // 0 and 1 are refused too; only true and false count.
        if (!value.is_boolean()) throw wrongType();
        out = value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) throw wrongType();
        out = value.get<std::string>();
    } else {
        // Whole numbers only, inside the setting's range: nothing is truncated or wrapped.
        if (!value.is_number_integer()) throw wrongType();
        // Gives a negative number for an unsigned member a clearer reason than the range test
        // below, which would call -5 out of range.
        if (std::is_unsigned_v<T> && value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)
            throw problem(key, "must not be negative");
        // The parser stores non-negative integers as unsigned and negative ones as signed, and
        // each kind is compared in its own 64-bit type. Read as int64_t, 18446744073709551615
        // would turn into -1 and pass for an int32_t member.
        const bool inRange = value.is_number_unsigned()
                                 ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                                 : value.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                                       value.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max());
        if (!inRange) throw problem(key, "is out of range");
        out = value.get<T>();
    }
}

// The key's own bounds, narrower than its member's type.
template <class T>
void checkBounds(const Key& k, const T& value) {
    // bool is an integral type as well, so it has to be excluded by name. Bounds on a text or
    // boolean row would have no effect.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // int64_t holds every int32_t and uint32_t value, so the comparison cannot wrap.
        // ScreenWidth 0 gives "must be at least 1", and Revision -1 gives "must not be negative".
        if (k.least && static_cast<int64_t>(value) < *k.least)
            throw problem(k.name, *k.least == 0 ? "must not be negative" : "must be at least " + std::to_string(*k.least));
        // BundlePrefixLength shows the need for this: 3000000000 fits its uint32_t member and
        // passes read, but exceeds the row's 2147483647 and is refused here.
        if (k.most && static_cast<int64_t>(value) > *k.most) throw problem(k.name, "is out of range");
    }
}

// Describes the accepted values for the documentation from the same bounds that checkBounds
// enforces, so the two agree unless a row sets its own type text.
template <class T>
std::string typeText(const Key& k) {
    // The row's own text wins, as for Orientation, where "text" alone would not tell which words
    // are accepted.
    if (k.type != nullptr) return k.type;
    if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "text";
    } else {
        // ScreenWidth becomes "whole number, 1 to 16384".
        if (k.least && k.most) return "whole number, " + std::to_string(*k.least) + " to " + std::to_string(*k.most);
        // LogFilesKept, with only a lower bound, becomes "whole number ≥ 1".
        if (k.least) return "whole number ≥ " + std::to_string(*k.least);
        // Version has no bounds and becomes "whole number (32-bit)". A row with only an upper
        // bound would also end here and its limit would not be shown, so give such a row a lower
        // bound too.
        return "whole number (" + std::to_string(8 * sizeof(T)) + "-bit)";
    }
}

// Words the hint by how near the match is: a close name is offered as a question, any other only
// as the nearest known key.
std::string unknownKeyWarning(const std::string& key) {
    std::vector<std::string_view> names;
    for (const Key& k : kKeys) names.emplace_back(k.name);
    const platform::NearestName nearest = platform::FindNearestName(key, names);
    // Quoted and escaped as JSON, so a key with a line break in it still gives a one-line warning.
    std::string shown = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "build.json: unknown key " + shown + " is ignored; " + (nearest.close ? "did you mean" : "the nearest known key is") +
           " \"" + std::string(nearest.name) + "\"" + (nearest.close ? "?" : "");
}

}  // namespace

// Reports the first problem by throwing, with type errors in any key coming before bound errors,
// because the bounds are checked in a later pass.
BuildSettings BuildSettings::Parse(const std::string& text, std::vector<std::string>* warnings) {
    // Works on the raw text, so it has to come before the parser starts on it.
    platform::CheckJsonDepth(text, "build.json");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string("build.json is malformed: ") + e.what());
    }
    // Valid JSON need not be an object. Without this test, [] would find no key at all and pass as
    // a file of defaults.
    if (!j.is_object()) throw std::runtime_error("build.json must hold one JSON object");
    // Holds the defaults from the header, so a key that is absent needs no further work.
    BuildSettings s;
    for (const Key& k : kKeys) {
        auto it = j.find(k.name);
        if (it == j.end() || it->is_null()) continue;  // the default
        // The pointer's type selects the matching read, for example read<bool> for
        // WatchRestartsScripts.
        std::visit([&](auto member) { read(*it, k.name, s.*member); }, k.member);
    }
    // Done before the bounds pass, so the caller has these warnings even when a later check
    // throws. Lines are added to the vector, which is not cleared first.
    if (warnings != nullptr) {
        for (const auto& item : j.items()) {
            const std::string& key = item.key();
            // The comparison is case-sensitive: "version" is unknown, draws a warning and leaves
            // Version at 1.
            const bool known = std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return key == k.name; });
            if (!known) warnings->push_back(unknownKeyWarning(key));
        }
    }
    // Runs over every row, including those that kept their default. A default outside its own
    // bounds would therefore make even {} fail.
    for (const Key& k : kKeys) std::visit([&](auto member) { checkBounds(k, s.*member); }, k.member);
    // The case must match as well, so "portrait" is refused.
    if (!s.Orientation.empty() && s.Orientation != "Portrait" && s.Orientation != "Landscape")
        throw problem("Orientation", "must be \"Portrait\", \"Landscape\" or \"\"");
    // JSON text is UTF-8, where U+0400 is the first character whose lead byte is 0xD0. "é" starts
    // with 0xC3 and passes, while "Ж" starts with 0xD0 and is refused. The cast matters where char
    // is signed: 0xD0 would be -48 there and slip through.
    if (!s.TextKey.empty() && static_cast<unsigned char>(s.TextKey[0]) >= 0xD0)
        throw std::runtime_error("build.json: \"TextKey\" must start with a character below U+0400");
    return s;
}

BuildSettings BuildSettings::Load(const std::filesystem::path& file, std::vector<std::string>* warnings) {
    std::error_code ec;
    // Returns without calling Parse, so no warnings are added. An empty file is a different case:
    // it reaches Parse and is rejected, because empty text is not JSON.
    if (!std::filesystem::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), warnings);
}

std::vector<BuildSettings::KeyDescription> BuildSettings::Describe() {
    // The source of the documented defaults, so changing one in the header changes the
    // documentation with it.
    const BuildSettings defaults;
    std::vector<KeyDescription> keys;
    for (const Key& k : kKeys) {
        // T must be the bare member type. The expression on a const object yields a const
        // reference, and with that left on, typeText would take text and boolean keys for whole
        // numbers.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(defaults.*member)>;
                // Dumping the default shows it as build.json would hold it: "Tavimoor" with its
                // quotes, "" for empty text, 1 for Version.
                keys.push_back({k.name, typeText<T>(k), nlohmann::json(defaults.*member).dump(), k.meaning});
            },
            k.member);
    }
    return keys;
}

// Writes every key, also those still at their default, and checks no bounds. The JSON object sorts
// its keys by name, so the output is in that order and not in the table's.
std::string BuildSettings::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const Key& k : kKeys) std::visit([&](auto member) { j[k.name] = this->*member; }, k.member);
    // Text that is not valid UTF-8 makes this dump throw, unlike the ones used for messages. The
    // final newline also keeps the closing fence of the example in settings_doc.cpp on a line of
    // its own.
    return j.dump(2) + "\n";
}

}  // namespace tavimoor
