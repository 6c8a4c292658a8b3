#include "tools/Pack.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "boot/BuildSettings.h"
#include "content/ResEncoder.h"

namespace tavimoor::tools {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Every regular file below SRC/Assets, as project paths, sorted so that a re-pack writes the same
// files in the same order.
std::vector<fs::path> projectFiles(const fs::path& src) {
    std::vector<fs::path> files;
    const fs::path assets = src / "Assets";
    if (!fs::is_directory(assets)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), src));
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

bool IsScrambledText(const fs::path& projectPath) { return projectPath.extension() == ".txt"; }

void Pack(const PackRequest& request) {
    std::error_code ec;
    if (!fs::is_directory(request.src, ec)) throw std::runtime_error("pack: no source folder " + request.src.string());
    const fs::path src = fs::weakly_canonical(request.src);
    const fs::path out = fs::weakly_canonical(request.out);
    if (isInside(src, out) || isInside(out, src))
        throw std::runtime_error("pack: SRC and OUT must not contain each other");

    // Settings first: a malformed build.json stops the pack before anything is written.
    const BuildSettings settings = BuildSettings::Load(src / "build.json");
    ResEncoder::Configure(settings.TextKey, settings.BundlePrefixLength);

    if (request.clean) fs::remove_all(out);
    fs::create_directories(out / "resources");
    fs::create_directories(out / "data");

    for (const fs::path& projectPath : projectFiles(src)) {
        std::string bytes = readAll(src / projectPath);
        if (IsScrambledText(projectPath)) bytes = ResEncoder::EncodeTxt(bytes);
        writeAll(out / "resources" / projectPath, bytes);
    }
    writeAll(out / "build.json", settings.ToJson());
}

}  // namespace tavimoor::tools
