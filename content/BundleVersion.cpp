#include "content/BundleVersion.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "boot/FileHelper.h"
#include "boot/Helper.h"
#include "platform/DataDirs.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace tavimoor {

namespace fs = std::filesystem;

std::string Hash128::ToString() const {
    static const char* digits = "0123456789abcdef";
    std::string s(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 15];
    }
    return s;
}

std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Hash128 h;
    for (size_t i = 0; i < 16; ++i) {
        auto [end, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, h.bytes[i], 16);
        if (ec != std::errc() || end != text.data() + 2 * i + 2) return std::nullopt;
    }
    return h;
}

BundleVersion::BundleVersion() { instance_ = this; }

BundleVersion::~BundleVersion() {
    if (instance_ == this) instance_ = nullptr;
}

void BundleVersion::Init() {
    bundleVersionDic.clear();
    bundleVersionDic = GetVersionInfo(std::nullopt);
    SaveVersionInfo();
}

uint32_t BundleVersion::GetBundleCRC(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->CRC : 0;
}

Hash128 BundleVersion::GetBundleHash(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->Hash : Hash128{};
}

bool BundleVersion::IsPackagedData(std::string_view abName) {
    const sVersion* v = bundleVersionDic.find(abName);
    return v ? v->bLoadFromPackaged : false;
}

void BundleVersion::DeleteVersionInfo() { FileHelper::DeleteFile(kFileName); }

namespace {

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

template <class T>
T parseNumber(std::string_view cell, const char* what, std::string_view line) {
    std::string_view t = trim(cell);
    T value{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw std::runtime_error(std::string("bundle manifest: bad ") + what + " in line \"" + std::string(line) + "\"");
    return value;
}

bool parseBool(std::string_view cell, std::string_view line) {
    std::string t(trim(cell));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") return true;
    if (t == "false") return false;
    throw std::runtime_error("bundle manifest: bad boolean in line \"" + std::string(line) + "\"");
}

// The packaged copy lives inside a bundle; until a packaged manifest bundle exists there is none.
std::optional<std::string> readPackagedManifest() {
    platform::Log::Info("GetVersionInfo streamingAssetsPath");
    return std::nullopt;
}

}  // namespace

BundleVersion::VersionDic BundleVersion::GetVersionInfo(const std::optional<std::string>& data) {
    VersionDic dic;
    std::optional<std::string> text = data;
    if (!text) {
        if (FileHelper::HasFile(kFileName)) {
            platform::Log::Info("GetVersionInfo persistentDataPath:" + FileHelper::FullPath(kFileName));
            text = FileHelper::ReadFile(kFileName);
        } else {
            text = readPackagedManifest();
            if (!text) return dic;
        }
    }
    std::string_view body = *text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

    std::vector<std::string_view> lines;
    Helper::Split(body, '\n', lines);
    std::vector<std::string_view> cells;
    for (size_t i = 1; i < lines.size(); ++i) {
        cells.clear();
        Helper::Split(lines[i], '\t', cells);
        if (cells.size() < 5) continue;
        auto hash = Hash128::Parse(trim(cells[1]));
        if (!hash) throw std::runtime_error("bundle manifest: bad hash in line \"" + std::string(lines[i]) + "\"");
        sVersion v;
        v.Hash = *hash;
        v.CRC = parseNumber<uint32_t>(cells[2], "CRC", lines[i]);
        v.bLoadFromPackaged = parseBool(cells[3], lines[i]);
        v.Size = parseNumber<int64_t>(cells[4], "size", lines[i]);
        dic[std::string(cells[0])] = v;
    }
    return dic;
}

std::string BundleVersion::ToText(const VersionDic& dic) {
    const platform::PlatformKind kind = platform::Device::platformKind();
    const char* eol = (kind == platform::PlatformKind::WindowsPlayer || kind == platform::PlatformKind::EditorWindows)
                          ? "\r\n" : "\n";
    std::string out = "\xEF\xBB\xBF";
    out += kHeader;
    out += eol;
    for (const auto& [name, v] : dic) {
        out += name + "\t" + v.Hash.ToString() + "\t" + std::to_string(v.CRC) + "\t" +
               (v.bLoadFromPackaged ? "True" : "False") + "\t" + std::to_string(v.Size) + eol;
    }
    return out;
}

void BundleVersion::SaveVersionInfo() {
    const fs::path target = FileHelper::FullPath(kFileName);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string text = ToText(bundleVersionDic);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, target);
}

}  // namespace tavimoor
