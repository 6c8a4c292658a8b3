#pragma once
// Owns the process's one Lua environment: creates it, teaches `require` to find script modules
// among the game's assets, adds the builtin modules, runs "LuaMain" and forwards the frame ticks,
// focus changes and its own destruction to that module's functions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/world/Component.h"
#include "script/ScriptSettings.h"

struct lua_State;

namespace tavimoor {
namespace bind {
struct BindState;
}

class LuaEnv;

// LUA_NOREF, without pulling the Lua headers into every includer.
inline constexpr int LUA_NOREF_VALUE = -2;

class LuaManager : public platform::Component {
public:
    // Takes a localized-text identifier and returns the text in the current language.
    using SAction = std::function<std::string(const std::string&)>;

    // Every environment the manager makes has the settings' heap limit.
    explicit LuaManager(ScriptSettings settings = {});
    ~LuaManager() override;
    std::string_view typeName() const override { return "LuaManager"; }

    static LuaManager* Instance() { return instance_; }

    // Throws when LuaMain fails while it runs, or when "LuaMain" or its "InitAndRun" is missing;
    // nothing is bound after the failing step.
    void InitAndRun();

    // Told why an InitAndRun that no script called (the boot's) failed, before the error goes on
    // to the caller: the executable ends such a run with its own status. Empty: nobody is told.
    using BootFailureHandler = std::function<void(const std::string& reason)>;
    static void SetBootFailureHandler(BootFailureHandler handler);
    // The boot sequence tells the same handler when the boot ends before InitAndRun, because the
    // content the scripts would run on cannot be loaded.
    static void ReportBootFailure(const std::string& reason);
    // For development reloads: while on, such an InitAndRun that fails after an earlier one had
    // succeeded puts the earlier environment and its callbacks back, logs why at level Error and
    // returns; the failed environment is dropped.
    static void SetKeepRunningScriptsOnFailure(bool on);
    // The module's source for `require`; throws when no asset holds the module.
    static std::string LoadLuaScript(const std::string& path);
    void AfterInitAllCode();
    // For development reloads: the named modules run again inside the running environment and
    // their new functions go into the tables the game holds (script/ModuleReload.h), then every
    // loaded module's OnReload(changedPaths) runs. Answers why a restart is needed instead (no
    // environment that started, a module that does not load or gives no table), empty when the
    // modules were reloaded; in that case nothing the game holds has changed.
    std::string ReloadModules(const std::vector<std::string>& names, const std::vector<std::string>& changedPaths);
    // True when the scripts' "Restart" ran.
    bool Restart();

    const std::shared_ptr<LuaEnv>& Env() const { return luaEnv; }
    lua_State* state() const;

    SAction luaGetTextLanguage;

    static constexpr const char* kScriptFolder = "Assets/LuaScript/";
    static constexpr const char* kScriptSuffix = ".lua.txt";

protected:
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

private:
    void initAndRun();
    // Fixed steps call in only while the current callbacks have a LuaMain.FixedTick.
    void followFixedTick();

    static inline LuaManager* instance_ = nullptr;
    static inline bool keepRunningScriptsOnFailure_ = false;

    // A function of "LuaMain" called every frame, without arguments or results. It points into
    // its environment by plain pointer: the callbacks always go before the environment they were
    // bound from (the retired ones with the retired environments, the current ones first in the
    // destructor), and locking a weak reference on every call would cost more than calling an
    // empty script function.
    class FrameFunction {
    public:
        FrameFunction() = default;
        ~FrameFunction();
        FrameFunction(const FrameFunction&) = delete;
        FrameFunction& operator=(const FrameFunction&) = delete;
        // Takes the function at stack index `index` of env's state.
        void Bind(LuaEnv& env, int index, const char* what);
        explicit operator bool() const { return env_ != nullptr; }
        // An error in the script becomes a std::runtime_error carrying its message and traceback.
        void operator()() const;

    private:
        LuaEnv* env_ = nullptr;
        int ref_ = LUA_NOREF_VALUE;
        const char* what_ = "";
    };

    // The functions bound from "LuaMain"; absent ones are empty.
    struct Callbacks {
        FrameFunction luaUpdate;
        FrameFunction luaFixedTick;
        std::function<void(bool)> luaOnFocusChange;
        std::function<void()> luaOnShutdown;
        std::function<void()> luaRestart;
    };

    const ScriptSettings settings_;
    std::shared_ptr<LuaEnv> luaEnv;
    bind::BindState* bindState = nullptr;  // the binding library's data of luaEnv, if the surface is there
    std::size_t heapAfterLastStep_ = 0;    // luaEnv's heap when Update last stepped the collector
    std::unique_ptr<Callbacks> callbacks = std::make_unique<Callbacks>();
    // What a later InitAndRun replaced, kept until the next frame: InitAndRun may be called by a
    // script of the old environment, even from inside one of the old callbacks.
    std::vector<std::shared_ptr<LuaEnv>> retiredEnvs;
    std::vector<std::unique_ptr<Callbacks>> retiredCallbacks;
    int luaMain = LUA_NOREF_VALUE;  // registry reference to the table "LuaMain"
    bool started = false;           // the last InitAndRun of luaEnv ran to its end
    int luaCfgTextLanguage = LUA_NOREF_VALUE;
};

}  // namespace tavimoor
