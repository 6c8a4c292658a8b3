/*
 * Loads the id-to-text table for one language into a map shared by the whole process, then answers
 * lookups in it and fills numbered placeholders on request. LoadAllConfig runs the load at most
 * once per count and turns exceptions into log lines, while LoadTextLanguageCfg reads the rows
 * through a local ConfigReader. GetTextLanguage consults only the map, so a changed language
 * setting shows up after another LoadTextLanguageCfg, not by itself.
 */
#include "config/ConfigManager.h"

#include <stdexcept>

#include "base/Logger.h"
#include "base/RunSettings.h"
#include "config/ConfigReader.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"

namespace tavimoor {

namespace {

// The offset counts bytes from zero in the stored text, before any backslash pair is replaced.
// Being noreturn, it ends the branches that call it.
[[noreturn]] void malformed(std::string_view id, std::string_view text, size_t at, const std::string& why) {
    throw std::runtime_error("ConfigManager.GetTextLanguage: " + why + " at offset " + std::to_string(at) +
                             " of the text of " + std::string(id) + ": " + std::string(text));
}

// "{n}" is args[n]; "{{" and "}}" are single braces; any other brace is malformed.
std::string formatPlaceholders(std::string_view id, std::string_view text, std::span<const std::string> args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            malformed(id, text, i, "a '}' that closes no placeholder");
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // The doubled brace must be tested before the placeholder. With the argument "a",
        // "{{{0}}}" gives "{a}": the first pair yields a brace, "{0}" yields the argument, and the
        // last pair yields the closing brace.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t j = i + 1;
        size_t index = 0;
        // With two arguments, "{999}" stops growing at 9, which is already too large and so is
        // refused below. The error still quotes all the digits, because it cuts them from the
        // text.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            // Past the argument count the exact value no longer matters; keep it from overflowing.
            if (index <= args.size()) index = index * 10 + static_cast<size_t>(text[j] - '0');
            ++j;
        }
        // At least one digit and an immediate closing brace are required, so "{}", "{ 0}" and
        // "{0:N}" all throw.
        if (j == i + 1 || j >= text.size() || text[j] != '}') malformed(id, text, i, "a malformed placeholder");
        if (index >= args.size())
            malformed(id, text, i, "placeholder {" + std::string(text.substr(i + 1, j - i - 1)) + "} has no argument (" +
                                       std::to_string(args.size()) + " given)");
        out += args[index];
        // Leaves i on the closing brace, which the loop's increment steps over. The inserted
        // argument is not scanned again, so braces inside it stay as they are.
        i = j;
    }
    return out;
}

// Backslash-n becomes a line feed and backslash-t a tab; one left-to-right pass gives what replacing
// all backslash-n pairs and then all backslash-t pairs gives, since neither replacement makes a
// backslash.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', from)) {
        out.append(text, from, at - from);
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == 'n' || next == 't') {
            out += next == 'n' ? '\n' : '\t';
            from = at + 2;
        } else {
            // Only this backslash is consumed, so the next character is examined afresh: two
            // backslashes and an n become one backslash and a line feed. A backslash at the very
            // end is kept.
            out += '\\';
            from = at + 1;
        }
    }
    out.append(text, from, std::string_view::npos);
    return out;
}

}  // namespace

ConfigManager::ConfigManager() { instance_ = this; }

ConfigManager::~ConfigManager() {
    // A later manager takes over instance_, so destroying an earlier one must leave the pointer to
    // the later one alone.
    if (instance_ == this) instance_ = nullptr;
}

void ConfigManager::LoadAllConfig() {
    if (curLoadIndex_ == MaxLoadCount) return;
    try {
        LoadTextLanguageCfg();
        ++curLoadIndex_;
    } catch (const std::exception& e) {
        platform::Log::Error("配置文件" + std::string(kTextLanguagePath) + " 第" + std::to_string(text_readLine + 1) + "行，第" +
                             std::to_string(text_readIndex) + "列格式配置错误,具体信息" + e.what());
    }
    if (curLoadIndex_ == MaxLoadCount) {
        Logger::Log("读取所有配置表成功");
    } else {
        Logger::LogError("配置表读取数量错误！当前已读取数量：" + std::to_string(curLoadIndex_) + "总共需要读取数量：" +
                         std::to_string(MaxLoadCount));
        // Marks the load as done even after a failure, so later calls return at once instead of
        // failing again. SetCurLoadIndex(0) allows another attempt.
        curLoadIndex_ = MaxLoadCount;
    }
}

void ConfigManager::LoadTextLanguageCfg() {
    ConfigReader reader;
    const std::string path(kTextLanguagePath);
    const bool read = platform::IsEditor(platform::Device::platformKind()) ? reader.ReadConfig_Editor(path)
                                                                           : reader.ReadConfig(path);
    if (!read) return;
    textLanguageCfgDic.clear();
    // Cell 0 holds the id, so language 0 is read from cell 1. A row too short for the column gets
    // an empty text and a warning from GetCell.
    const int32_t column = RunSettings::Language() + 1;
    // Row 0 is the header.
    for (text_readLine = 1; text_readLine < reader.LineCount(); ++text_readLine) {
        pb_game::CfgTextLanguage record;
        text_readIndex = 0;
        record.set_id(std::string(reader.GetCell(text_readLine, text_readIndex)));
        const bool repeated = textLanguageCfgDic.contains(record.id());
        if (repeated) platform::Log::Error("多语言文本有相同ID字段 ID: " + record.id());
        text_readIndex = column;
        record.set_text(std::string(reader.GetCell(text_readLine, text_readIndex)));
        // Thrown after the text cell was read, so the position LoadAllConfig logs is the language
        // column, not the id.
        if (repeated) throw std::runtime_error("textLanguageCfgDic already holds the id " + record.id());
        // The key is copied out first because the record that owns the id is moved in the same
        // call.
        std::string id = record.id();
        textLanguageCfgDic.emplace(std::move(id), std::move(record));
    }
}

std::string ConfigManager::GetTextLanguage(std::string_view Id, std::span<const std::string> args) {
    auto it = textLanguageCfgDic.find(Id);
    if (it == textLanguageCfgDic.end()) return std::string(Id);
    const std::string& text = it->second.text();
    // Without arguments braces have no meaning: "{0}" and "{{" come back as written, and no
    // placeholder error can arise.
    if (args.empty()) return unescape(text);
    return unescape(formatPlaceholders(Id, text, args));
}

}  // namespace tavimoor
