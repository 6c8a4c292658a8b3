#pragma once
// Facts about the device the host runs on. Headless there is no device: the app sets them from its
// run options (platform kind, language, application version, safe area, screen size) on the
// current World; the defaults are those of a plain Android phone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace platform {

enum class PlatformKind { Android, IOS, WindowsPlayer, EditorWindows, EditorMacOS, Other };

// The authoring editor on Windows or macOS.
bool IsEditor(PlatformKind kind);
// Android, iOS and the Windows desktop player.
bool IsDevicePlatform(PlatformKind kind);
// "android", "ios", "windows-player", "editor-windows", "editor-macos", "other".
std::string_view PlatformKindName(PlatformKind kind);
std::optional<PlatformKind> ParsePlatformKind(std::string_view name);

enum class SystemLanguage {
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English,
    Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian,
    Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian,
    SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
    ChineseSimplified, ChineseTraditional, Hindi, Unknown
};

// The member's name, e.g. "ChineseTraditional".
std::string_view SystemLanguageName(SystemLanguage language);
// Accepts a language name in any case, words joined by '-', '_', ' ' or nothing ("english",
// "chinese-traditional", "ChineseSimplified", "serbo-croatian"), or a locale as in LANG ("fr_FR.UTF-8",
// "zh_TW", "zh_Hant_HK", "pt-BR"). Chinese locales: TW, HK, MO and Hant are traditional; CN, SG and
// Hans simplified; a bare "zh" is Chinese. Nothing when the text names no language.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text);
// The language of the locale environment (LC_ALL, then LC_MESSAGES, then LANG): the first one set
// decides; Unknown when it names no language. The C library's own locale ("C", "C.UTF-8", "POSIX")
// is English.
SystemLanguage SystemLanguageFromEnvironment();

struct DeviceFacts {
    PlatformKind platformKind = PlatformKind::Android;
    SystemLanguage language = SystemLanguage::English;
    std::string applicationVersion = "1.0";
    Vector2 screenSize{1080, 1920};
    std::optional<Rect> safeArea;  // unset: the whole screen
    std::function<int64_t()> uptimeSource;  // unset: the system's boot-time clock
};

class Device {
public:
    static PlatformKind platformKind();
    static void SetPlatformKind(PlatformKind kind);
    static SystemLanguage language();
    static void SetLanguage(SystemLanguage language);
    static const std::string& applicationVersion();
    static void SetApplicationVersion(std::string version);
    static Vector2 screenSize();
    static void SetScreenSize(Vector2 size);
    // The safe area; the whole screen unless set.
    static Rect safeArea();
    static void SetSafeArea(std::optional<Rect> area);

    // Milliseconds since boot as the device reports them: a signed 32-bit counter, i.e. the low
    // 32 bits of the 64-bit count (it wraps to negative values after about 24.8 days).
    static int32_t uptimeMilliseconds();
    // Replaces the 64-bit millisecond source (tests); an empty function restores the system clock.
    static void SetUptimeSource(std::function<int64_t()> source);

    static DeviceFacts& facts();
};

}  // namespace platform
