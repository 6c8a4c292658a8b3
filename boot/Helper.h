#pragma once
// General helpers shared by the host and the scripts: whole files by absolute path, directory
// listing, line and cell cutting, a lenient integer parse, the countdown text and the uptime.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Object;
}

namespace tavimoor {

// The lines of a text. When the text held carriage returns they are removed into `storage`, and the
// views point into it; otherwise they point into the caller's text, which must outlive them.
struct TextLines {
    std::string storage;
    std::vector<std::string_view> items;
};

class Helper {
public:
    static constexpr int32_t minuteSeconds = 60;
    static constexpr int32_t hourSeconds = 3600;
    static constexpr int32_t daySeconds = 86400;

    static void SaveFile(const std::string& path, std::string_view data);
    static std::string LoadFile(const std::string& path);
    static std::vector<std::string> GetFiles(const std::string& path, std::string_view searchPattern);

    // Removes every CR, then splits at every LF; empty pieces stay (an empty text is one empty line).
    static TextLines GetLines(std::string_view s);
    // Splits at every tab; empty pieces stay. The views point into `s`.
    static std::vector<std::string_view> GetCells(std::string_view s);
    // Appends the pieces of `s` cut at `separator` to `out` (the cutting both of the above use).
    static void Split(std::string_view s, char separator, std::vector<std::string_view>& out);

    // Empty text gives 0; otherwise a decimal 32-bit integer with optional white space around it
    // and one sign. Anything else throws.
    static int32_t Parse(std::string_view s);

    static std::string TimeShow1(int32_t seconds);
    // The countdown text with the day word given, for callers that look it up themselves.
    static std::string TimeShow1(int32_t seconds, std::string_view dayWord);

    static int64_t GetSystemUptimeInSecond();
    // The uptime mapping of a signed 32-bit millisecond counter that turns negative after ~24.9 days.
    static int64_t UptimeSecondsFromCounter(int32_t milliseconds);

    static bool IsNull(const platform::Object* o);

    // The identifier of the localized day word.
    static constexpr std::string_view kDayWordId = "天";
};

}  // namespace tavimoor
