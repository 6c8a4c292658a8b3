/*
 * Handles whole files, directory listings, text cutting, integer parsing and duration texts,
 * without keeping state of its own. File, listing and parse failures leave as std::runtime_error
 * carrying the path or the input. The cutting itself is done in textcut, which records views or
 * offsets instead of copying the pieces, so callers must mind how long the source text lives.
 */
#include "base/Helper.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/RunSettings.h"
#include "base/TextCut.h"
#include "platform/core/Files.h"
#include "platform/core/Object.h"
#include "platform/io/Device.h"

namespace tavimoor {

namespace fs = std::filesystem;

void Helper::SaveFile(const std::string& path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write file " + path + ": " + std::strerror(errno));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a write that fails only then, such as on a full disk, is
    // still caught by the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write file " + path);
}

std::string Helper::LoadFile(const std::string& path) {
    std::error_code ec;
    std::string bytes = platform::ReadWholeFile(path, ec);
    if (ec) throw std::runtime_error("cannot read file " + path + ": " + ec.message());
    return bytes;
}

namespace {

// '*' is any run of characters, '?' one character (one byte of UTF-8 is not one character, so '?'
// takes a whole UTF-8 sequence).
size_t charLength(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

// Each '*' is first taken as empty, and on a mismatch the latest one swallows one more character
// and matching resumes behind it. For "ab.lua.txt" and "*.txt", the '.' at index 2 matches but 'l'
// does not match 't', so the search restarts at index 3 and succeeds from the '.' at index 6.
// Going back to the latest '*' is enough, as an earlier one could gain nothing by taking more.
bool matches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += charLength(static_cast<unsigned char>(name[n]));
            ++p;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP;
            // Advances by a whole UTF-8 sequence, so that a retry does not begin inside a
            // character and let '?' count its remaining bytes as characters.
            starN += charLength(static_cast<unsigned char>(name[starN]));
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so a pattern with anything but '*' left over does not match.
    return p == pattern.size();
}

}  // namespace

// Looks only at the directory itself, not below it. The result follows the iteration order, which
// the standard leaves unspecified, so a caller that needs a fixed order must sort.
std::vector<std::string> Helper::GetFiles(const std::string& path, std::string_view searchPattern) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) throw std::runtime_error("cannot list directory " + path + ": " + ec.message());
    std::vector<std::string> result;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const auto& entry : it) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        if (matches(name, searchPattern)) result.push_back(prefix + name);
    }
    return result;
}

// "a,,b" cut at ',' gives "a", "" and "b", and an empty text gives one empty piece, so the result
// is never empty.
TextPieces Helper::Split(std::string_view s, char separator) {
    TextPieces pieces;
    textcut::CutPieces(s, separator, pieces);
    return pieces;
}

TextLines Helper::GetLines(std::string_view s) {
    TextLines lines;
    lines.items.reserve(s.size() / 64 + 1);
    // This fails at a CR that no LF follows, possibly after some lines were already added, which
    // is why the items are cleared before the second attempt.
    if (textcut::CutCrlfLines(s, lines.items)) return lines;

    // A carriage return inside a line: the lines are cut from a copy without any.
    lines.items.clear();
    lines.storage.reserve(s.size());
    // Copies the runs between CRs: "a\rb\r\nc" becomes "ab\nc", which gives the lines "ab" and
    // "c". Without a further CR, `to` is the text's size and the loop ends.
    for (size_t from = 0; from < s.size();) {
        const void* cr = std::memchr(s.data() + from, '\r', s.size() - from);
        const size_t to = cr ? static_cast<size_t>(static_cast<const char*>(cr) - s.data()) : s.size();
        lines.storage.append(s.data() + from, to - from);
        from = to + 1;
    }
    textcut::CutCrlfLines(lines.storage, lines.items);  // holds no CR now, so it cannot fail
    return lines;
}

TextPieces Helper::GetCells(std::string_view s) { return Split(s, '\t'); }

// Only a truly empty text gives 0; one of nothing but white space is trimmed to empty and throws.
int32_t Helper::Parse(std::string_view s) {
    if (s.empty()) return 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    std::string_view t = s.substr(b, e - b);
    // from_chars takes one '-' but no '+': a '+' is taken off here, and may not be followed by '-'.
    const bool plus = !t.empty() && t[0] == '+';
    if (plus) t.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" is caught by the end test
    // and 2147483648 by the range error in ec. The emptiness test comes first because a lone "+"
    // leaves no t[0] to read.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || (plus && t[0] == '-'))
        throw std::runtime_error("Input string was not in a correct format: \"" + std::string(s) + "\"");
    return value;
}

namespace {

void appendTwoDigits(std::string& out, int64_t v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

}  // namespace

std::string Helper::TimeShow1(int32_t seconds) {
    // Below a day no day word is printed, so this path works even while no text source is
    // installed.
    if (seconds < daySeconds) return TimeShow1(seconds, {});
    // The day word is a localized text: from the scripts' text function, or from the configuration
    // manager's table in the editor preview (the rule the boot sequence installs). Without a source
    // the text cannot be made, and RunSettings throws.
    return TimeShow1(seconds, RunSettings::LocalizedText(std::string(kDayWordId)));
}

// 93784 seconds gives "1", the day word and " 02:03:04"; 59 gives "00:59", and a negative value
// counts as 0.
std::string Helper::TimeShow1(int32_t seconds, std::string_view dayWord) {
    int64_t s = seconds < 0 ? 0 : seconds;
    int64_t days = s / daySeconds;
    int64_t rest = s % daySeconds;
    int64_t hours = rest / hourSeconds;
    int64_t minutes = (rest - hours * hourSeconds) / minuteSeconds;
    int64_t secs = (rest - hours * hourSeconds) % minuteSeconds;
    std::string out;
    if (s >= daySeconds) {
        out += std::to_string(days);
        out += dayWord;
        out += ' ';
    }
    // Tests the whole duration, not the rest of the day, so that exactly one day still shows its
    // hours as "00:".
    if (s >= hourSeconds) {
        appendTwoDigits(out, hours);
        out += ':';
    }
    appendTwoDigits(out, minutes);
    out += ':';
    appendTwoDigits(out, secs);
    return out;
}

int64_t Helper::UptimeSecondsFromCounter(int32_t milliseconds) {
    int64_t t = milliseconds;
    if (t < 0) t = 2147483647LL - t;
    return t / 1000;
}

int64_t Helper::GetSystemUptimeInSecond() { return UptimeSecondsFromCounter(platform::Device::uptimeMilliseconds()); }

bool Helper::IsNull(const platform::Object* o) { return !platform::IsAlive(o); }

}  // namespace tavimoor
