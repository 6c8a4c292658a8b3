#pragma once
// Shared by the content tests: scratch folders, a log capture, packing a project made by the test,
// a booted World, a real nginx serving a hot-update folder, and a raw TCP server for the faults
// nginx will not produce (an answer cut short, no answer at all).
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace tavimoor::testing {

namespace fs = std::filesystem;

// A fresh folder under the test temporary directory, removed at the end.
struct TempDir {
    TempDir();
    ~TempDir();
    fs::path path;
};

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

// A source tree written by the test and packed with the real pack step.
struct Source {
    std::map<std::string, std::string> files;  // SRC-relative path -> bytes
    // The project of most tests: two scripts packaged, two bundles with a dependency, an atlas.
    static Source Sample(int version, const std::string& label);
    void Pack(const fs::path& src, const fs::path& out, const fs::path& signKey = {}) const;
};

// A World on a simulated clock with the boot objects (GameVersion, BundleVersion,
// BundleDownloader, GameMain), started by one frame: the manifest and the loader are initialised.
class Booted {
public:
    Booted(const fs::path& content, const fs::path& data, platform::PlatformKind kind, int version = 1,
           const std::string& hotUpdateUrl = "", const std::string& publicKey = "");
    ~Booted();
    void Frames(int n);
    // Runs frames until the upgrade ends (or 2000 frames); answers the frames run.
    int UntilUpgradeEnds();
    std::unique_ptr<platform::World> world;
};

// nginx on 127.0.0.1 at an ephemeral port, serving `root`; `extra` goes inside the server block.
class Nginx {
public:
    explicit Nginx(const fs::path& root, const std::string& extra = "");
    ~Nginx();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    TempDir dir_;
    int port_ = 0;
    int pid_ = -1;
};

// Accepts connections on 127.0.0.1 and answers each with `reply` (raw bytes), then closes; with
// an empty reply it reads and never answers.
class RawServer {
public:
    explicit RawServer(std::string reply);
    ~RawServer();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::string reply_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace tavimoor::testing
