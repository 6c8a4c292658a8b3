/*
 * Reads a tab-separated table from the packaged resources or the project folder, keeps it as one
 * text plus cell offsets, and serves rows and cells from it. Both read functions take the old
 * buffers through startRead, fetch the text and pass it to storeRows, which decides whether the
 * text can stay as stored or must be copied. GetLine and GetCell share handedOut, so a row given
 * out as strings replaces its offsets in later lookups. The GetCellInfoCombine functions are
 * independent of any read and cut up compound cell values.
 */
#include "config/ConfigReader.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/Helper.h"
#include "base/Logger.h"
#include "base/RunSettings.h"
#include "config/TableText.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/core/Files.h"
#include "platform/io/Assets.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Resources.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

// Passing '"' as `a` removes quotes alone, since `b` then names the same character.
std::string removeAll(std::string_view s, char a, char b = '"') {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != a && c != b) out += c;
    return out;
}

std::vector<std::string> splitToStrings(std::string_view s, char separator) {
    const TextPieces pieces = Helper::Split(s, separator);
    // The pieces are copied into strings because callers pass the temporary made by removeAll,
    // which is gone once their return statement ends.
    return {pieces.begin(), pieces.end()};
}

// Cuts at `groupEnd`, drops the empty groups and cuts each remaining group at `separator`.
std::vector<std::vector<std::string>> splitGroups(std::string_view s, char groupEnd, char separator) {
    const TextPieces groups = Helper::Split(s, groupEnd);
    std::vector<std::vector<std::string>> out;
    // Text that ends with the group terminator leaves an empty last piece, so "1,2]3,4]" would
    // otherwise give a third group holding one empty string.
    for (std::string_view group : groups)
        if (!group.empty()) out.push_back(splitToStrings(group, separator));
    return out;
}

// The editor's file for a project path: inside the project folder, or nothing.
std::filesystem::path editorFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path root = platform::World::Current() != nullptr ? platform::DataDirs::projectPath() : fs::path();
    if (root.empty())
        throw std::runtime_error("ConfigReader.ReadConfig_Editor: cannot read " + path + ": no project folder is set");
    // The path comes from scripts and tables: it may name a file inside the project and nothing else.
    if (!platform::Resources::IsSafeProjectPath(path))
        throw std::runtime_error("ConfigReader.ReadConfig_Editor: cannot read " + path + ": not a path inside the project");
    // Joining comes after the path check because an absolute right-hand side would replace the
    // root altogether.
    const fs::path file = root / path;
    std::error_code ec;
    // Resolves links and dot segments on both sides before comparing, so a link inside the project
    // that leads elsewhere is noticed. The second call is skipped after an error so that it cannot
    // overwrite `ec`.
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    const fs::path realFile = ec ? fs::path() : fs::weakly_canonical(file, ec);
    // With the root /p, /p/a/t.txt gives "a/t.txt" and is accepted, while /q/t.txt gives
    // "../q/t.txt" and is refused. An empty result means no relative path exists; testing it first
    // also keeps begin() from being dereferenced on an empty path.
    const auto rel = realFile.lexically_relative(realRoot);
    if (ec || rel.empty() || *rel.begin() == "..")
        throw std::runtime_error("ConfigReader.ReadConfig_Editor: cannot read " + path + ": not a path inside the project");
    return file;
}

std::string readWholeFile(const std::filesystem::path& file, const std::string& path) {
    std::error_code ec;
    // A directory, or a file whose status cannot be read, also ends here. The messages name the
    // project path, not the absolute one.
    if (!std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error("ConfigReader.ReadConfig_Editor: cannot read " + path + ": no such file");
    std::string bytes = platform::ReadWholeFile(file, ec);
    if (ec) throw std::runtime_error("ConfigReader.ReadConfig_Editor: cannot read " + path + ": " + ec.message());
    return bytes;
}

}  // namespace

ConfigReader::Blocks ConfigReader::startRead(const std::string& path) {
    // The buffers must be moved out before Clear, which would free them with the rest. Whatever
    // happens next, the rows of the previous table are gone.
    Blocks blocks{std::move(lineCells.madeText), std::move(lineCells.cut)};
    Clear();
    configPath = path;
    return blocks;
}

bool ConfigReader::ReadConfig(const std::string& path) {
    // A read that fails drops the blocks with the rows.
    Blocks blocks = startRead(path);
    // Through the generic load rather than ResourceManager::LoadText: a missing table is an expected
    // answer here, and LoadText treats it as an error on the platforms that store texts scrambled.
    auto asset = std::dynamic_pointer_cast<platform::TextAsset>(ResourceManager::Load(platform::AssetKind::Text, path));
    // The cast gives null both for a missing asset and for one that is not a text.
    if (asset == nullptr) {
        Logger::LogWarning("配置表读取 失败：" + path);
        return false;
    }
    if (asset->text().empty()) {
        Logger::LogWarning("配置表读取 内容为空：" + path);
        return false;
    }
    // Both must hold: the run reads scrambled content and this path is one of the scrambled texts.
    // Otherwise the text is cut as it is.
    const bool scrambled = RunSettings::ReadsScrambledContent() && ResEncoder::IsScrambledText(path);
    storeRows({}, scrambled ? &ResourceManager::Current().Encoder() : nullptr, std::move(asset), std::move(blocks));
    return true;
}

bool ConfigReader::ReadConfig_Editor(const std::string& path) {
    Blocks blocks = startRead(path);
    std::string text = readWholeFile(editorFile(path), path);
    // Unscrambling keeps an empty text empty, so the test may come first.
    if (text.empty()) {
        Logger::LogWarning("配置表读取 内容为空：" + path);
        return false;
    }
    storeRows(std::move(text), RunSettings::UseEditorResDecodeTest() ? &ResourceManager::Current().Encoder() : nullptr, nullptr,
              std::move(blocks));
    return true;
}

void ConfigReader::storeRows(std::string&& text, const ResEncoder* unscramble, std::shared_ptr<const platform::TextAsset> asset,
                             Blocks&& blocks) {
    LineCells& t = lineCells;
    const std::string_view source = asset ? std::string_view(asset->text()) : std::string_view(text);
    t.cut = std::move(blocks.cut);
    // Unscrambling always needs a new buffer, so CutText is tried only without it. Offsets are
    // relative to the start of the text, but t.text must be set after the move, since moving a
    // short string can change where its characters live.
    if (!unscramble && table::CutText(source, t.cut)) {
        // Used as stored: the offsets do not depend on where the text lives, so it may move now.
        if (asset) {
            t.asset = std::move(asset);
            t.text = t.asset->text();
        } else {
            t.fileText = std::move(text);
            t.text = t.fileText;
        }
    } else {
        t.madeText = std::move(blocks.text);
        table::CopyAndCutText(source, unscramble, t.madeText, t.cut);
        t.text = std::string_view(t.madeText.data(), t.madeText.size());
    }
    for (uint32_t line : t.cut.emptyLines)
        Logger::LogWarning("配置表读取 第 " + std::to_string(line) + " 行 数据为空：" + configPath);
}

int32_t ConfigReader::LineCount() const { return static_cast<int32_t>(lineCells.cut.rowCount()); }

void ConfigReader::checkNotNegative(int32_t index, const char* what) {
    if (index < 0)
        throw std::out_of_range(std::string(what) + " must not be negative (it is " + std::to_string(index) + ")");
}

std::shared_ptr<ConfigReader::Row> ConfigReader::GetLine(int32_t lineIdx) {
    checkNotNegative(lineIdx, "ConfigReader.GetLine: lineIdx");
    if (lineIdx >= LineCount()) {
        Logger::LogWarning("配置表读取 获取Line内容 lineIdx错误：path=" + configPath + " lineIdx=" + std::to_string(lineIdx));
        return nullptr;
    }
    LineCells& t = lineCells;
    // One slot per row, made only when a row is first requested, so a reader used through GetCell
    // alone never pays for it.
    if (t.handedOut.empty()) t.handedOut.resize(t.cut.rowCount());
    std::shared_ptr<Row>& row = t.handedOut[static_cast<size_t>(lineIdx)];
    if (row == nullptr) {
        const table::Cut::Row stored = t.cut.row(static_cast<size_t>(lineIdx));
        const uint32_t count = stored.cellCount();
        auto made = std::make_shared<Row>();
        made->reserve(count);
        for (uint32_t c = 0; c < count; ++c) made->emplace_back(stored.cell(t.text, c, count));
        // Stored only once complete, so an exception while copying leaves the slot null and the
        // row is still answered from the offsets. Later calls return this same array.
        row = std::move(made);
    }
    return row;
}

std::string_view ConfigReader::GetCell(int32_t lineIdx, int32_t cellIdx) {
    checkNotNegative(lineIdx, "ConfigReader.GetCell: lineIdx");
    // A missing row is answered before cellIdx is checked, so a negative cellIdx throws only when
    // the row exists.
    if (lineIdx >= LineCount()) {
        Logger::LogWarning("配置表读取 获取Line内容 lineIdx错误：path=" + configPath + " lineIdx=" + std::to_string(lineIdx));
        return {};
    }
    checkNotNegative(cellIdx, "ConfigReader.GetCell: cellIdx");
    const LineCells& t = lineCells;
    const auto r = static_cast<size_t>(lineIdx);
    const auto c = static_cast<uint32_t>(cellIdx);
    const Row* handed = t.handedOut.empty() ? nullptr : t.handedOut[r].get();
    const table::Cut::Row stored = t.cut.row(r);
    // Callers may have grown or shrunk a row they were given, so its present size counts, not the
    // stored one. Capping it keeps the narrowing cast from wrapping.
    const uint32_t count = handed ? static_cast<uint32_t>(std::min<size_t>(handed->size(), UINT32_MAX)) : stored.cellCount();
    if (c >= count) {
        Logger::LogWarning("配置表读取 获取Cell内容 cellIdx错误：path=" + configPath + " lineIdx=" + std::to_string(lineIdx) +
                           " cellIdx=" + std::to_string(cellIdx));
        return {};
    }
    if (handed) return (*handed)[c];
    return stored.cell(t.text, c, count);
}

std::vector<std::string> ConfigReader::GetCellInfoCombine1(std::string_view s) {
    // Quotes are removed before the cut and so do not protect a comma: a quoted "a,b" still gives
    // two strings.
    return splitToStrings(removeAll(s, '"'), ',');
}

std::vector<std::vector<std::string>> ConfigReader::GetCellInfoCombine2(std::string_view s) {
    // "1,2;;3" gives the groups {1,2} and {3}; the empty one between them is dropped.
    return splitGroups(removeAll(s, '"'), ';', ',');
}

std::vector<std::vector<std::string>> ConfigReader::GetCellInfoCombine3(std::string_view s) {
    if (s.empty()) return {};
    // "[1,2][3,4]" becomes "1,2]3,4]" and then {1,2} and {3,4}. A comma between the brackets is
    // not skipped: "[1,2],[3,4]" gives the second group a leading empty string.
    return splitGroups(removeAll(s, '['), ']', ',');
}

std::vector<std::vector<std::string>> ConfigReader::GetCellInfoCombine4(std::string_view s) {
    if (s.empty()) return {};
    // Here the semicolon separates values inside a group, whereas GetCellInfoCombine2 uses it
    // between groups.
    return splitGroups(removeAll(s, '('), ')', ';');
}

std::vector<std::string> ConfigReader::GetCellInfoCombine5(std::string_view s) {
    // Empty pieces stay, unlike the groups of GetCellInfoCombine2: "a;;b" gives three strings, the
    // middle one empty.
    return splitToStrings(removeAll(s, '"'), ';');
}

// Also lets go of the asset and the buffers. Row arrays that callers still hold live on, but
// changes to them no longer reach GetCell.
void ConfigReader::Clear() { lineCells = LineCells{}; }

}  // namespace tavimoor
