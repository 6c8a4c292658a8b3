#pragma once
// Shared by the content tests: a log capture, packing a project made by the test, a booted World
// (scratch folders and servers are in Servers.h).
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Servers.h"
#include "content/HotUpdate.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/io/Device.h"
#include "platform/world/World.h"
#include "platform/world/World.h"

namespace tavimoor::testing {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file);
void WriteFile(const fs::path& file, std::string_view bytes);

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool Contains(platform::LogType type, std::string_view text) const;
    bool Contains(std::string_view text) const;
    std::string Text() const;

private:
    struct Entry {
        platform::LogType type;
        std::string message;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int token_ = 0;
};

// How a body run by InChild ended: its exit status (128 + the signal when killed), and its peak
// memory beyond what the test process held when it started it.
struct ChildRun {
    int status = -1;
    long extraKiB = 0;
};
// Runs `body` in a child process (for faults that crash, hang or fill the memory); an exception
// from it ends the child with status 1. The child leaves without destructors: the parent's servers
// and folders belong to the parent.
ChildRun InChild(const std::function<int()>& body);

// A source tree written by the test and packed with the real pack step.
struct Source {
    std::map<std::string, std::string> files;  // SRC-relative path -> bytes
    // The project of most tests: two scripts packaged, two bundles with a dependency, an atlas.
    static Source Sample(int version, const std::string& label);
    void Pack(const fs::path& src, const fs::path& out, const fs::path& signKey = {}) const;
};

// A World on a simulated clock over the content, opened as its build.json says, with the boot
// objects (GameVersion, BundleVersion, BundleDownloader, GameMain), started by one frame: the
// manifest and the loader are initialised.
// They get the settings of the content's build.json, with the version, location and key given
// here; `adjust` may change them further before the objects are made.
class Booted {
public:
    Booted(const fs::path& content, const fs::path& data, platform::PlatformKind kind, int version = 1,
           const std::string& hotUpdateUrl = "", const std::string& publicKey = "",
           const std::function<void(HotUpdateSettings&)>& adjust = {});
    ~Booted();
    void Frames(int n);
    // Runs frames until the upgrade ends (or 2000 frames); answers the frames run.
    int UntilUpgradeEnds();
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<platform::World> world;
};

}  // namespace tavimoor::testing
