/*
 * Maps language names, locale strings and platform names to enum values and keeps the device
 * facts. Free text is matched against the names in the language table first; what matches none is
 * read as a locale, whose code is looked up in the same table after a few special cases. The
 * environment lookup goes straight to the locale reader. The Device accessors hold nothing
 * themselves: they read and write the DeviceFacts inside the shared IO state, so a value set shows
 * in the next get.
 */
#include "platform/io/Device.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/io/detail/IoState.h"

namespace platform {

namespace {

struct LanguageEntry {
    SystemLanguage language;
    std::string_view name;
    std::string_view code;  // ISO 639-1, empty when none
};

// A language missing here would print as "Unknown" and could not be parsed by name. The two
// script-specific Chinese entries have no code because "zh" alone cannot tell them apart;
// fromLocale picks them by territory or script.
constexpr LanguageEntry kLanguages[] = {
    {SystemLanguage::Afrikaans, "Afrikaans", "af"}, {SystemLanguage::Arabic, "Arabic", "ar"},
    {SystemLanguage::Basque, "Basque", "eu"}, {SystemLanguage::Belarusian, "Belarusian", "be"},
    {SystemLanguage::Bulgarian, "Bulgarian", "bg"}, {SystemLanguage::Catalan, "Catalan", "ca"},
    {SystemLanguage::Chinese, "Chinese", "zh"}, {SystemLanguage::Czech, "Czech", "cs"},
    {SystemLanguage::Danish, "Danish", "da"}, {SystemLanguage::Dutch, "Dutch", "nl"},
    {SystemLanguage::English, "English", "en"}, {SystemLanguage::Estonian, "Estonian", "et"},
    {SystemLanguage::Faroese, "Faroese", "fo"}, {SystemLanguage::Finnish, "Finnish", "fi"},
    {SystemLanguage::French, "French", "fr"}, {SystemLanguage::German, "German", "de"},
    {SystemLanguage::Greek, "Greek", "el"}, {SystemLanguage::Hebrew, "Hebrew", "he"},
    {SystemLanguage::Hungarian, "Hungarian", "hu"}, {SystemLanguage::Icelandic, "Icelandic", "is"},
    {SystemLanguage::Indonesian, "Indonesian", "id"}, {SystemLanguage::Italian, "Italian", "it"},
    {SystemLanguage::Japanese, "Japanese", "ja"}, {SystemLanguage::Korean, "Korean", "ko"},
    {SystemLanguage::Latvian, "Latvian", "lv"}, {SystemLanguage::Lithuanian, "Lithuanian", "lt"},
    {SystemLanguage::Norwegian, "Norwegian", "no"}, {SystemLanguage::Polish, "Polish", "pl"},
    {SystemLanguage::Portuguese, "Portuguese", "pt"}, {SystemLanguage::Romanian, "Romanian", "ro"},
    {SystemLanguage::Russian, "Russian", "ru"}, {SystemLanguage::SerboCroatian, "SerboCroatian", "sh"},
    {SystemLanguage::Slovak, "Slovak", "sk"}, {SystemLanguage::Slovenian, "Slovenian", "sl"},
    {SystemLanguage::Spanish, "Spanish", "es"}, {SystemLanguage::Swedish, "Swedish", "sv"},
    {SystemLanguage::Thai, "Thai", "th"}, {SystemLanguage::Turkish, "Turkish", "tr"},
    {SystemLanguage::Ukrainian, "Ukrainian", "uk"}, {SystemLanguage::Vietnamese, "Vietnamese", "vi"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified", ""},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional", ""},
    {SystemLanguage::Hindi, "Hindi", "hi"}, {SystemLanguage::Unknown, "Unknown", ""},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower accepts only EOF and values that fit an unsigned char, so a negative char has
    // to be cast first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Lower case with the word separators removed: "Chinese-Traditional" -> "chinesetraditional".
std::string squash(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '_' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Yields nothing when the code is neither a special case nor in the table. "pt-BR.UTF-8" is cut to
// "pt-BR", becomes "pt_br" and gives the code "pt", so Portuguese; the territory counts only for
// Chinese.
std::optional<SystemLanguage> fromLocale(std::string_view text) {
    // language[_territory][.codeset][@modifier], with '-' accepted for '_'.
    const size_t cut = text.find_first_of(".@");
    std::string locale = lower(text.substr(0, cut));
    std::replace(locale.begin(), locale.end(), '-', '_');
    const std::string code = locale.substr(0, locale.find('_'));
    if (code.size() < 2 || code.size() > 3) return std::nullopt;
    // The added '_' closes the last part, so a part can be searched for with '_' on both sides:
    // "zh_TW" leaves "_tw_", "zh_Hant_HK" leaves "_hant_hk_". A bare "zh" leaves an empty string
    // and ends up as Chinese.
    const std::string rest = locale.size() > code.size() ? locale.substr(code.size()) + "_" : "";
    if (code == "zh") {
        for (std::string_view t : {"_tw_", "_hk_", "_mo_", "_hant_"})
            if (rest.find(t) != std::string::npos) return SystemLanguage::ChineseTraditional;
        for (std::string_view s : {"_cn_", "_sg_", "_hans_"})
            if (rest.find(s) != std::string::npos) return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    // From here on come codes the table does not list, several of which share one enum member.
    if (code == "nb" || code == "nn") return SystemLanguage::Norwegian;
    if (code == "iw") return SystemLanguage::Hebrew;
    if (code == "in") return SystemLanguage::Indonesian;
    if (code == "sr" || code == "hr" || code == "bs") return SystemLanguage::SerboCroatian;
    for (const auto& e : kLanguages)
        if (!e.code.empty() && e.code == code) return e.language;
    return std::nullopt;
}

// "C" and "POSIX", with any codeset or modifier ("C.UTF-8", "C.utf8"): the C library's own
// locale, whose messages are the untranslated English ones.
bool isPosixLocale(std::string_view text) {
    const std::string_view name = text.substr(0, text.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

DeviceFacts& currentFacts() { return detail::Io().device; }

int64_t systemUptimeMilliseconds() {
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC on Linux does not.
    // The call below is the body of this if; without the macro it runs unconditionally.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &ts);
    // Fractions of a millisecond are dropped: 12 s and 345678901 ns give 12345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool IsEditor(PlatformKind kind) { return kind == PlatformKind::EditorWindows || kind == PlatformKind::EditorMacOS; }

bool IsDevicePlatform(PlatformKind kind) {
    return kind == PlatformKind::Android || kind == PlatformKind::IOS || kind == PlatformKind::WindowsPlayer;
}

std::string_view PlatformKindName(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Android: return "android";
        case PlatformKind::IOS: return "ios";
        case PlatformKind::WindowsPlayer: return "windows-player";
        case PlatformKind::EditorWindows: return "editor-windows";
        case PlatformKind::EditorMacOS: return "editor-macos";
        case PlatformKind::Other: return "other";
    }
    return "other";
}

// The match is exact, so "Android" yields nothing. A new kind must be added to this list as well
// as to the switch above, or its name will not parse.
std::optional<PlatformKind> ParsePlatformKind(std::string_view name) {
    for (PlatformKind k : {PlatformKind::Android, PlatformKind::IOS, PlatformKind::WindowsPlayer,
                           PlatformKind::EditorWindows, PlatformKind::EditorMacOS, PlatformKind::Other})
        if (PlatformKindName(k) == name) return k;
    return std::nullopt;
}

std::string_view SystemLanguageName(SystemLanguage language) {
    for (const auto& e : kLanguages)
        if (e.language == language) return e.name;
    return "Unknown";
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string key = squash(text);
    // Both sides are squashed, so "serbo-croatian" meets "SerboCroatian" as "serbocroatian". The
    // text "unknown" matches too and returns Unknown rather than nothing.
    for (const auto& e : kLanguages)
        if (squash(e.name) == key) return e.language;
    return fromLocale(text);
}

SystemLanguage SystemLanguageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to an empty string counts as unset and the next one is tried.
        if (v == nullptr || *v == '\0') continue;
        // The first variable that is set decides, as for the C library.
        if (isPosixLocale(v)) return SystemLanguage::English;
        // Returns even when the locale is not recognised: LC_ALL=xx with LANG=fr_FR gives Unknown,
        // not French.
        return fromLocale(v).value_or(SystemLanguage::Unknown);
    }
    return SystemLanguage::Unknown;
}

PlatformKind Device::platformKind() { return facts().platformKind; }
void Device::SetPlatformKind(PlatformKind kind) { facts().platformKind = kind; }
SystemLanguage Device::language() { return facts().language; }
void Device::SetLanguage(SystemLanguage language) { facts().language = language; }
const std::string& Device::applicationVersion() { return facts().applicationVersion; }
void Device::SetApplicationVersion(std::string version) { facts().applicationVersion = std::move(version); }
Vector2 Device::screenSize() { return facts().screenSize; }
void Device::SetScreenSize(Vector2 size) { facts().screenSize = size; }

Rect Device::safeArea() {
    const DeviceFacts& f = facts();
    // Worked out on each call, so an unset area follows later changes of the screen size; the
    // default screen gives Rect{0, 0, 1080, 1920}.
    return f.safeArea.value_or(Rect{0, 0, f.screenSize.x, f.screenSize.y});
}

void Device::SetSafeArea(std::optional<Rect> area) { facts().safeArea = area; }

int32_t Device::uptimeMilliseconds() {
    const DeviceFacts& f = facts();
    const int64_t ms = f.uptimeSource ? f.uptimeSource() : systemUptimeMilliseconds();
    // The unsigned casts keep the low 32 bits: 2147483648 comes out as -2147483648 and 4294967296
    // as 0, so a later reading can be the smaller one.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void Device::SetUptimeSource(std::function<int64_t()> source) { facts().uptimeSource = std::move(source); }

DeviceFacts& Device::facts() { return currentFacts(); }

}  // namespace platform
