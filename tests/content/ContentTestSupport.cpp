/*
 * Turns a map of file contents into packed content on disk, starts a game world on it, and records
 * what that world logs or how much memory a child process needed. A test packs a Source first and
 * then constructs a Booted over the packed folder, because the constructor reads build.json from
 * there. The version check keeps its results in static members of BundleVersion, which outlive a
 * world, so Booted resets them on each start before it runs the first frame. After that frame the
 * world moves on when the test calls Frames or UntilUpgradeEnds.
 */
#include "ContentTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/BuildSettings.h"
#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/world/GameObject.h"
#include "tools/Pack.h"

namespace tavimoor::testing {

// A file that cannot be opened gives an empty string and no exception, so a test that must tell
// missing from empty asks fs::exists.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    // Parent folders are made on the way, so a test can write deep into a tree that does not exist
    // yet. An existing file is replaced.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

LogCapture::LogCapture() {
    platform::Log::SetConsoleEnabled(false);
    // The listener copies each message, since a view need not outlive the call. It holds `this`,
    // which is why the token is kept for the destructor.
    token_ = platform::Log::AddListener([this](std::string_view m, std::string_view, platform::LogType t) {
        std::lock_guard lock(mutex_);
        entries_.push_back({t, std::string(m)});
    });
}

LogCapture::~LogCapture() {
    // The listener goes before the members it writes to are destroyed.
    platform::Log::RemoveListener(token_);
    platform::Log::SetConsoleEnabled(true);
}

bool LogCapture::Contains(platform::LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const Entry& e : entries_) text += e.message + "\n";
    return text;
}

namespace {

// The smallest PNG header a sprite needs: signature and IHDR with an 8 x 8 size.
std::string tinyPng() {
    // The explicit lengths matter here: without them the string would end at the first zero byte.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // 0x0d is 13, the length of the part appended next.
    png += std::string("\0\0\0\x0dIHDR", 8);
    png += std::string("\0\0\0\x08\0\0\0\x08\x08\x06\0\0\0", 13);
    png += std::string("\0\0\0\0", 4);
    return png;
}

}  // namespace

ChildRun InChild(const std::function<int()>& body) {
    // The peak of the test process before the fork. Subtracted from the child's peak, it leaves
    // what the body added, in KiB on Linux.
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 1 when the body throws, so bodies use other numbers, such as 2 and 3, for the
        // failures they detect themselves.
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    rusage child{};
    ::wait4(pid, &status, 0, &child);
    // A child killed by signal 9 gives 128 + 9 = 137, which an ordinary small exit status cannot
    // be mistaken for.
    return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), child.ru_maxrss - self.ru_maxrss};
}

// The label goes into Label.txt alone, so two samples of one version differ just in the bundle
// that holds Assets/UI. Main.prefab refers to Shared.mat, which makes ui.ab depend on common.ab.
Source Source::Sample(int version, const std::string& label) {
    Source s;
    s.files["build.json"] = "{\"Version\": " + std::to_string(version) +
                            ", \"TextKey\": \"K\", \"BundlePrefixLength\": 24, \"ApplicationVersion\": \"1.0\", "
                            "\"AllowUnsignedHotUpdate\": true}";
    s.files["bundles.json"] = R"({"common.ab": ["Assets/Common/**"], "ui.ab": ["Assets/UI/**"],
                                  "atlas.ab": ["Assets/Atlas/**"]})";
    s.files["atlases/ui.json"] = R"({"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": ["Assets/UI/Icons/coin.png"]})";
    s.files["Assets/LuaScript/LuaMain.lua.txt"] = "return {}\n";
    s.files["Assets/Common/Shared.mat"] = R"({"shader": "UI/Default", "properties": {"_Color": [1, 0, 0, 1]}})";
    s.files["Assets/UI/Main.prefab"] =
        R"({"name": "Main", "components": [{"type": "Image", "fields": {"material": {"asset": "Assets/Common/Shared.mat"}}}]})";
    s.files["Assets/UI/Label.txt"] = label;
    s.files["Assets/Atlas/UI.png"] = tinyPng();
    s.files["Assets/Atlas/UI.spriteatlas"] =
        R"({"tag": "UI", "texture": "Assets/Atlas/UI.png", "sprites": [{"name": "coin", "rect": [0, 0, 4, 4]}]})";
    return s;
}

void Source::Pack(const fs::path& src, const fs::path& out, const fs::path& signKey) const {
    // Files left by an earlier pack into the same folder would otherwise be packed again.
    fs::remove_all(src);
    for (const auto& [path, bytes] : files) WriteFile(src / path, bytes);
    tools::Pack({src, out, true, signKey});
}

Booted::Booted(const fs::path& content, const fs::path& data, platform::PlatformKind kind, int version,
               const std::string& hotUpdateUrl, const std::string& publicKey,
               const std::function<void(HotUpdateSettings&)>& adjust) {
    platform::WorldOptions options;
    options.fixedDeltaTime = 0.02;
    options.contentPath = content;
    options.writablePath = data;
    world = std::make_unique<platform::World>(options);
    // Read from the packed content, so the loader gets the text key and prefix length the bundles
    // were packed with.
    const BuildSettings settings = BuildSettings::Load(content / "build.json");
    resources = std::make_unique<ResourceManager>(ResEncoder::Settings{settings.TextKey, settings.BundlePrefixLength});
    platform::Device::SetPlatformKind(kind);
    HotUpdateSettings hotUpdate;
    hotUpdate.location = {hotUpdateUrl, false, version};
    hotUpdate.manifest = {publicKey, settings.AllowUnsignedHotUpdate, settings.Revision};
    hotUpdate.download = {settings.HotUpdateMinBytesPerSecond, settings.HotUpdateMinRateSeconds,
                          static_cast<double>(settings.HotUpdateDeadlineSeconds), settings.HotUpdateMaxConnectionsPerHost};
    // The last chance to change a setting: the lines below hand them to the components.
    if (adjust) adjust(hotUpdate);
    // One object shared by all four components, so an address changed through GameMain is the one
    // BundleVersion uses next.
    const auto location = std::make_shared<hotupdate::Location>(hotUpdate.location);
    auto main = platform::GameObject::Create("GameMain");
    main->AddComponent<GameVersion>(location, hotUpdate.manifest);
    main->AddComponent<BundleVersion>(location, hotUpdate.manifest);
    main->AddComponent<BundleDownloader>(location, hotUpdate.download);
    main->AddComponent<GameMain>(location);
    // Left over from an earlier world in the same process, these would look like results of this
    // start.
    BundleVersion::UpgradingVersion = false;
    BundleVersion::IsUpgradeVersionError = false;
    BundleVersion::LastCheckResult = BundleVersion::eCheckResult::None;
    BundleVersion::LastCheckReason.clear();
    world->RunFrame();
}

// The world goes while `resources` still exists.
Booted::~Booted() { world.reset(); }

void Booted::Frames(int n) {
    for (int i = 0; i < n; ++i) world->RunFrame();
}

int Booted::UntilUpgradeEnds() {
    int frames = 0;
    // The limit keeps a stuck upgrade from hanging the test. The caller checks UpgradingVersion to
    // learn which condition ended the loop.
    while (BundleVersion::UpgradingVersion && frames < 2000) {
        world->RunFrame();
        ++frames;
        // The simulated clock does not sleep; give the server a moment between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

}  // namespace tavimoor::testing
