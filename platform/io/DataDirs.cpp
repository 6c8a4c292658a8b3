/*
 * Answers where writable, packaged and project data live, from paths kept in the shared IO state.
 * The setters also drop whatever was derived from the old path, so changes must go through them
 * and not straight to the state.
 */
#include "platform/io/DataDirs.h"

#include <stdexcept>
#include <system_error>

#include "platform/io/detail/IoState.h"

namespace platform {

namespace {
detail::IoState& state() { return detail::Io(); }
}  // namespace

const std::filesystem::path& DataDirs::writablePath() {
    detail::IoState& s = state();
    if (s.writablePath.empty()) throw std::logic_error("the writable data directory is not set");
    // The directory is created on first use and the flag skips the file system afterwards. A
    // failed attempt leaves the flag unset, so the next call tries again.
    if (!s.writableCreated) {
        std::error_code ec;
        std::filesystem::create_directories(s.writablePath, ec);
        if (ec) throw std::runtime_error("cannot create the data directory " + s.writablePath.string() + ": " + ec.message());
        s.writableCreated = true;
    }
    return s.writablePath;
}

const std::filesystem::path& DataDirs::writablePathNoCreate() {
    detail::IoState& s = state();
    if (s.writablePath.empty()) throw std::logic_error("the writable data directory is not set");
    return s.writablePath;
}

void DataDirs::SetWritablePath(std::filesystem::path path) {
    detail::IoState& s = state();
    s.writablePath = std::move(path);
    // A new path has not been created yet, and settings held for the old one must not carry over.
    s.writableCreated = false;
    s.settings.reset();
}

std::filesystem::path DataDirs::packagedDataPath() { return state().contentPath / "data"; }
std::filesystem::path DataDirs::resourcesPath() { return state().resourcesRoot; }
const std::filesystem::path& DataDirs::contentPath() { return state().contentPath; }

void DataDirs::SetContentPath(std::filesystem::path path) {
    detail::IoState& s = state();
    s.contentPath = std::move(path);
    // Joining an empty path would give the relative path "resources", found under the working
    // directory, so empty stays empty.
    s.resourcesRoot = s.contentPath.empty() ? std::filesystem::path() : s.contentPath / "resources";
    s.resourceCache.clear();
}

const std::filesystem::path& DataDirs::projectPath() { return state().projectPath; }
void DataDirs::SetProjectPath(std::filesystem::path path) { state().projectPath = std::move(path); }

}  // namespace platform
