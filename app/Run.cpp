#include "app/Run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/Console.h"
#include "app/ModuleSettings.h"
#include "app/Play.h"
#include "app/Scenes.h"
#include "app/SourceWatch.h"
#include "base/BuildSettings.h"
#include "base/RunSettings.h"
#include "boot/GameMain.h"
#include "config/ConfigManager.h"
#include "config/TextLanguage.h"
#include "config/UIImageLanguage.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "net/Connection_GS.h"
#include "net/Connection_LS.h"
#include "net/Protocol.h"
#include "platform/core/Log.h"
#include "platform/core/Profiler.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Device.h"
#include "platform/register_platform.h"
#include "platform/physics/Physics2D.h"
#include "platform/world/Application.h"
#include "platform/world/SceneManager.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "script/LuaBehaviour.h"
#include "script/LuaEnv.h"
#include "script/LuaManager.h"
#include "script/LuaSampler.h"
#include "script/bind/Watchdog.h"
#include "script/pb/pb.h"
#include "surface/Surface.h"
#include "tools/Pack.h"
#include "ui/LogViewer.h"
#include "ui/SceneTransition.h"
#include "ui/UIManager.h"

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

// The data directory must be a folder this process can write, checked before the boot: an unusable
// one is one fatal line, not a run that cannot keep its settings or content.
void checkDataDirectory(const fs::path& data) {
    std::error_code ec;
    fs::create_directories(data, ec);
    if (!fs::is_directory(data))
        throw std::runtime_error("data directory " + data.string() + " cannot be created" + (ec ? ": " + ec.message() : ""));
    const fs::path probe = data / ".tavimoor-write-check";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("data directory " + data.string() + " cannot be written: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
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

// What ends a run early and the status it ends with: a boot that did not complete, the first
// error under --fail-on-error, or SIGINT/SIGTERM (the run then ends cleanly, so that what it
// writes at the end, the trace for one, is written).
class RunEnd {
public:
    explicit RunEnd(const RunOptions& options) : keepOnBootFailure_(!options.watch.empty()) {
        LuaManager::SetBootFailureHandler([this](const std::string&) { bootFailed_ = true; });
        if (options.failOnError) {
            // Any thread may log; the loop looks at the flag between frames.
            listener_ = platform::Log::AddListener([](std::string_view, std::string_view, platform::LogType type) {
                if (type == platform::LogType::Error || type == platform::LogType::Assert || type == platform::LogType::Exception)
                    errorSeen.store(true, std::memory_order_relaxed);
            });
        }
        errorSeen.store(false);
        caughtSignal.store(0);
        struct sigaction action {};
        // The running script call is interrupted too, so that a frame stuck in a script ends.
        action.sa_handler = [](int signal) {
            caughtSignal.store(signal);
            bind::Watchdog::RequestStop(signal);
        };
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
    }
    ~RunEnd() {
        LuaManager::SetBootFailureHandler(nullptr);
        if (listener_ != 0) platform::Log::RemoveListener(listener_);
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
    }
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    bool stopped() const {
        return (bootFailed_ && !keepOnBootFailure_) || errorSeen.load(std::memory_order_relaxed) || caughtSignal.load() != 0;
    }
    // A watched run waits for the sources to be fixed; a reload that starts clears the failure.
    void ClearBootFailure() { bootFailed_ = false; }
    int status() const {
        if (const int signal = caughtSignal.load(); signal != 0) return 128 + signal;
        if (bootFailed_) return kExitBootFailed;
        if (errorSeen.load()) return kExitFailOnError;
        return platform::Application::isQuitting() ? platform::Application::exitStatus() : kExitOk;
    }

private:
    static inline std::atomic<bool> errorSeen{false};
    static inline std::atomic<int> caughtSignal{0};
    bool keepOnBootFailure_;
    bool bootFailed_ = false;
    int listener_ = 0;
};

// A watched change without a restart: the host's caches of what changed are read again and the
// changed script modules reload inside the running environment. Answers why the scripts must
// restart instead, empty when they need not.
std::string reloadInPlace(const std::vector<std::string>& paths, bool wholeTree) {
    if (wholeTree) return "the whole tree was packed again";
    LuaManager* scripts = LuaManager::Instance();
    if (scripts == nullptr) return "no scripts run";
    const std::string folder = LuaManager::kScriptFolder, suffix = LuaManager::kScriptSuffix;
    std::vector<std::string> modules;
    for (const std::string& path : paths) {
        if (!path.starts_with(folder) || !path.ends_with(suffix) || path.size() <= folder.size() + suffix.size()) continue;
        const std::string name = path.substr(folder.size(), path.size() - folder.size() - suffix.size());
        if (name == "LuaMain") return "the entry module changed";
        modules.push_back(name);
    }
    // The host's copy of the text table, where something loaded it.
    ConfigManager* config = ConfigManager::Instance();
    if (config != nullptr && config->CurLoadIndex() == ConfigManager::MaxLoadCount &&
        std::find(paths.begin(), paths.end(), ConfigManager::kTextLanguagePath) != paths.end()) {
        try {
            ConfigManager::LoadTextLanguageCfg();
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("watch: the text table: ") + e.what());
        }
    }
    return scripts->ReloadModules(modules, paths);
}

}  // namespace

int Run(const RunOptions& options) {
    const fs::path content = options.content;
    if (!options.watch.empty()) {
        try {
            SourceWatch::PackAll(options.watch, content);
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    checkContent(content);
    ModuleSettings modules;
    try {
        modules = ModuleSettings::From(BuildSettings::Load(content / "build.json"));
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    if (options.hotUpdateUrl) modules.hotUpdate.location.url = *options.hotUpdateUrl;
    // Open before the World and closed after it: the objects' last callbacks may still read content.
    const ResourceManager resources(modules.content);
    const fs::path data = options.data.empty() ? defaultDataDir() : fs::path(options.data);

    // The console's port and the trace file are checked before the World touches the data folder.
    // One access token serves every development server of the run that listens on a port.
    std::optional<AccessToken> token;
    std::unique_ptr<Console> console;
    if (options.console) {
        try {
            if (options.consolePort) token = AccessToken::ForRun();
            console = std::make_unique<Console>(options.consolePort, token ? &*token : nullptr);
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    // The trace is written however the run ends.
    struct ProfileEnd {
        ~ProfileEnd() { platform::Profiler::Stop(); }
    } profileEnd;
    if (!options.profile.empty()) {
        try {
            platform::Profiler::Start(options.profile);
        } catch (const std::runtime_error& e) {
            throw UsageError(std::string("--profile: ") + e.what());
        }
    }
    checkDataDirectory(data);

    // Watches every script call until the World and its scripts are gone.
    struct WatchdogEnd {
        ~WatchdogEnd() { bind::Watchdog::End(); }
    } watchdogEnd;
    bind::Watchdog::Start(modules.script.callTimeout);

    platform::WorldOptions worldOptions;
    worldOptions.fixedDeltaTime = options.dt;
    worldOptions.contentPath = content;
    worldOptions.writablePath = data;
    platform::World world(worldOptions);
    // Templates find the assets they name where scripts find them: bundles first, as the load type
    // says, then the packaged resources.
    platform::SetTemplateAssetLoader(&ResourceManager::Load);
    platform::Physics2D::SetLimits(modules.physics);

    platform::DeviceFacts facts;
    facts.platformKind = options.platform;
    facts.language = deviceLanguage(options);
    facts.applicationVersion = options.appVersion.value_or(modules.applicationVersion);
    facts.screenSize = options.screen.value_or(modules.screenSize);
    facts.safeArea = options.safeArea;
    platform::Device::facts() = facts;

    if (!options.project.empty()) platform::DataDirs::SetProjectPath(options.project);

    // Before any script can reach them.
    Connection_LS::Create(modules.net);
    Connection_GS::Create(modules.net);
    LuaEnv::SetInitializer([](lua_State* L) {
        surface::RegisterAll(L);
        pb::OpenInto(L);
    });
    platform::RegisterPlatformKinds();
    RegisterConfigComponents();
    RegisterImageLanguageComponent();
    RegisterScriptComponents();
    RegisterUiComponents();
    RegisterTransitionComponents();
    RegisterScenes(modules);

    // A watched run rewrites the content as the editor kinds read it (and marks it so); any other
    // plays it as packed.
    std::error_code ec;
    RunSettings::SetContentPacked(options.watch.empty() && !fs::exists(content / tools::kEditorFormMarker, ec));
    struct PackedOff {
        ~PackedOff() { RunSettings::SetContentPacked(false); }
    } packedOff;
    RunEnd end(options);
    struct KeepOff {
        ~KeepOff() { LuaManager::SetKeepRunningScriptsOnFailure(false); }
    } keepOff;
    std::unique_ptr<SourceWatch> watch;
    if (!options.watch.empty()) {
        LuaManager::SetKeepRunningScriptsOnFailure(true);
        const bool restartsOnly = options.watchRestart || modules.watchRestartsScripts;
        watch = std::make_unique<SourceWatch>(options.watch, content, resources.Encoder(),
                                              [&end, restartsOnly](const std::vector<std::string>& paths, bool wholeTree) {
            const std::string packed = "watch: " + std::to_string(paths.size()) + (paths.size() == 1 ? " change" : " changes") + " packed, ";
            std::string why = restartsOnly ? "" : reloadInPlace(paths, wholeTree);
            if (why.empty() && !restartsOnly) {
                platform::Log::Info(packed + "reloaded in place");
                return;
            }
            platform::Log::Info(packed + "the scripts restart" + (why.empty() ? "" : " (" + why + ")"));
            end.ClearBootFailure();
            // The scripts that ran a transition go: nobody would open its curtain.
            if (SceneTransition* transition = SceneTransition::Instance()) transition->Abort();
            if (GameMain* game = GameMain::Instance()) game->ReStart();
        });
    }
    // Before the World goes, with the environments the timer could still hook.
    struct SamplerEnd {
        ~SamplerEnd() { LuaSampler::Detach(); }
    } samplerEnd;
    if (options.profileLua) {
        try {
            LuaSampler::Attach();
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    const auto scriptState = [] { return LuaManager::Instance() != nullptr ? LuaManager::Instance()->state() : nullptr; };
    // Component callbacks catch their own errors; what escapes the loop ends the run, but only
    // after the unhandled-error hook (the crash capture) has seen it.
    try {
        platform::SceneManager::LoadScene(kFirstScene);
        PlayFrames(world, options, modules.windowTitle, [&] {
            if (end.stopped()) return false;
            // Between frames: the development tools.
            if (watch) watch->Poll();
            if (console) console->Poll(scriptState());
            platform::Profiler::Flush();
            if (options.profileLua) LuaSampler::Follow(scriptState());
            return true;
        });
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        platform::Log::ReportUnhandled(e.what());
        return kExitUnhandledError;
    }
    return end.status();
}

}  // namespace tavimoor::app