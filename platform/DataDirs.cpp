/*
 * Reads and writes the run's folder paths in the services of the current World, so another World
 * has its own paths. The getters that return references point into that state, and a later setter
 * changes what they refer to. Each setter also resets whatever was derived from the old path.
 */
#include "platform/DataDirs.h"

#include <stdexcept>
#include <system_error>

#include "platform/World.h"
#include "platform/detail/WorldServices.h"

namespace platform {

namespace {
detail::WorldServices& services() { return World::Get().services(); }
}  // namespace

const std::filesystem::path& DataDirs::writablePath() {
    detail::WorldServices& s = services();
    if (s.writablePath.empty()) throw std::logic_error("the writable data directory is not set");
    // The flag is set only after success, so a failed creation is tried again on the next call and
    // later calls skip the disk.
    if (!s.writableCreated) {
        std::error_code ec;
        std::filesystem::create_directories(s.writablePath, ec);
        if (ec) throw std::runtime_error("cannot create the data directory " + s.writablePath.string() + ": " + ec.message());
        s.writableCreated = true;
    }
    return s.writablePath;
}

const std::filesystem::path& DataDirs::writablePathNoCreate() {
    detail::WorldServices& s = services();
    if (s.writablePath.empty()) throw std::logic_error("the writable data directory is not set");
    return s.writablePath;
}

void DataDirs::SetWritablePath(std::filesystem::path path) {
    detail::WorldServices& s = services();
    s.writablePath = std::move(path);
    s.writableCreated = false;
    s.resetSettings();
}

std::filesystem::path DataDirs::packagedDataPath() { return services().contentPath / "data"; }
std::filesystem::path DataDirs::resourcesPath() { return services().resourcesRoot; }
const std::filesystem::path& DataDirs::contentPath() { return services().contentPath; }

void DataDirs::SetContentPath(std::filesystem::path path) {
    detail::WorldServices& s = services();
    s.contentPath = std::move(path);
    // An empty content path must leave the root empty, since appending would give the relative
    // path "resources".
    s.resourcesRoot = s.contentPath.empty() ? std::filesystem::path() : s.contentPath / "resources";
    // Entries cached under the old root must not answer for the new one.
    s.resourceCache.clear();
}

const std::filesystem::path& DataDirs::projectPath() { return services().projectPath; }
void DataDirs::SetProjectPath(std::filesystem::path path) { services().projectPath = std::move(path); }

}  // namespace platform
