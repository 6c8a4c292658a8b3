#include "app/Run.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/Scenes.h"
#include "base/BuildSettings.h"
#include "config/TextLanguage.h"
#include "content/ResEncoder.h"
#include "net/Protocol.h"
#include "platform/Application.h"
#include "platform/DataDirs.h"
#include "platform/Log.h"
#include "platform/Device.h"
#include "platform/SceneManager.h"
#include "platform/World.h"
#include "script/LuaEnv.h"
#include "script/pb/pb.h"
#include "script/surface/Surface.h"
#include "ui/LogViewer.h"

namespace tavimoor::app {

namespace fs = std::filesystem;

namespace {

// The content directory must be a readable folder holding resources/; checked before anything
// else happens, so a bad start writes nothing.
void checkContent(const fs::path& content) {
    DIR* dir = opendir(content.c_str());
    if (dir == nullptr)
        throw UsageError("content directory " + content.string() + ": " + std::strerror(errno));
    closedir(dir);
    std::error_code ec;
    if (!fs::is_directory(content / "resources", ec))
        throw UsageError("content directory " + content.string() + " has no resources/ folder (make one with tavimoor pack)");
}

// The robustness limits of build.json, handed to the modules that enforce them.
void ConfigureLimits(const BuildSettings& settings) {
    ProtocolLimits& net = ProtocolLimits::Defaults();
    net.dispatchMaxMessages = settings.NetDispatchMaxMessagesPerFrame;
    net.dispatchMaxTime = std::chrono::milliseconds(settings.NetDispatchMaxMillisecondsPerFrame);
    net.queueMaxMessages = static_cast<std::size_t>(settings.NetReceiveQueueMaxMessages);
    net.queueMaxBytes = static_cast<std::size_t>(settings.NetReceiveQueueMaxMB) << 20;
    LuaEnv::SetMemoryLimit(static_cast<std::size_t>(settings.ScriptMemoryLimitMB) << 20);
}

fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return fs::path(xdg) / "tavimoor";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share" / "tavimoor";
    throw UsageError("no --data folder given and neither XDG_DATA_HOME nor HOME is set");
}

platform::SystemLanguage deviceLanguage(const RunOptions& o) {
    if (o.language) return *platform::ParseSystemLanguage(*o.language);
    return platform::SystemLanguageFromEnvironment();
}

}  // namespace

int Run(const RunOptions& options) {
    const fs::path content = options.content;
    checkContent(content);
    BuildSettings settings;
    try {
        settings = BuildSettings::Load(content / "build.json");
        ResEncoder::Configure(settings.TextKey, settings.BundlePrefixLength);
        ConfigureLimits(settings);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    const fs::path data = options.data.empty() ? defaultDataDir() : fs::path(options.data);

    platform::WorldOptions worldOptions;
    worldOptions.fixedDeltaTime = options.dt;
    worldOptions.contentPath = content;
    worldOptions.writablePath = data;
    platform::World world(worldOptions);

    platform::DeviceFacts facts;
    facts.platformKind = options.platform;
    facts.language = deviceLanguage(options);
    facts.applicationVersion = options.appVersion.value_or(
        settings.ApplicationVersion.empty() ? std::string("1.0") : settings.ApplicationVersion);
    if (options.screen) facts.screenSize = *options.screen;
    facts.safeArea = options.safeArea;
    platform::Device::facts() = facts;

    if (options.hotUpdateUrl) settings.HotUpdateURL = *options.hotUpdateUrl;
    if (!options.project.empty()) platform::DataDirs::SetProjectPath(options.project);

    LuaEnv::SetInitializer([](lua_State* L) {
        surface::RegisterAll(L);
        pb::OpenInto(L);
    });
    RegisterConfigComponents();
    RegisterTransitionComponents();
    RegisterScenes(settings);
    // Component callbacks catch their own errors; what escapes the loop ends the run, but only
    // after the unhandled-error hook (the crash capture) has seen it.
    try {
        platform::SceneManager::LoadScene(kFirstScene);
        world.Run(options.frames);
    } catch (const std::exception& e) {
        platform::Log::ReportUnhandled(e.what());
        return 1;
    }
    return 0;
}

}  // namespace tavimoor::app
