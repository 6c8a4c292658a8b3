#include "script/LuaManager.h"

#include <stdexcept>

#include "base/RunSettings.h"
#include "content/BundleLoader.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/core/Profiler.h"
#include "script/LuaEnv.h"
#include "script/ModuleReload.h"
#include "script/bind/Runtime.h"
#include "script/bind/Watchdog.h"

namespace tavimoor {

namespace {

// A function of the environment, held by a registry reference that dies with the callback. A
// callback whose environment has been closed does nothing.
class ScriptFunction {
public:
    ScriptFunction(const std::shared_ptr<LuaEnv>& env, int index) : env_(env) {
        // luaL_ref pops what it stores, so a copy is pushed first and the caller's stack stays as
        // it was.
        lua_pushvalue(env->L(), index);
        ref_ = luaL_ref(env->L(), LUA_REGISTRYINDEX);
    }
    ~ScriptFunction() {
        // A closed state took its registry along, so there is a reference to release only while
        // the environment lives.
        if (auto env = env_.lock()) luaL_unref(env->L(), LUA_REGISTRYINDEX, ref_);
    }
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;

    // Calls with the arguments pushed by `push`, keeping `results` values; an error in the script
    // becomes a std::runtime_error carrying its message and traceback.
    template <class Push, class Take>
    void call(const char* what, int nargs, Push push, int results, Take take) const {
        auto env = env_.lock();
        if (!env) return;
        lua_State* L = env->L();
        const int top = lua_gettop(L);
        const int handler = env->PushTraceback();
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        push(L);
        const bind::ScriptCall watched(L, what);
        if (lua_pcall(L, nargs, results, handler) != LUA_OK) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
            lua_settop(L, top);
            throw std::runtime_error(std::string(what) + ": " + message);
        }
        try {
            take(L);
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
        lua_settop(L, top);
    }

private:
    std::weak_ptr<LuaEnv> env_;
    int ref_ = LUA_NOREF;
};

// Reads field `name` of the table at `table` as a callback; absent when it is not a function.
template <class Make>
auto bindField(const std::shared_ptr<LuaEnv>& env, int table, const char* name, Make make) {
    lua_State* L = env->L();
    lua_getfield(L, table, name);
    // Has the type `make` returns, a std::function, and starts empty, which is how callers
    // recognise a missing field.
    decltype(make(std::shared_ptr<ScriptFunction>())) callback;
    if (lua_isfunction(L, -1)) callback = make(std::make_shared<ScriptFunction>(env, -1));
    lua_pop(L, 1);
    return callback;
}

std::function<void()> noArguments(const std::string& what, std::shared_ptr<ScriptFunction> fn) {
    // std::function needs a copyable target and ScriptFunction is not copyable, hence the shared
    // pointer: all copies share one registry reference, released with the last of them.
    return [what, fn] { fn->call(what.c_str(), 0, [](lua_State*) {}, 0, [](lua_State*) {}); };
}

// The searcher `require` asks for every module that is not builtin: "Assets/LuaScript/<name>.lua.txt".
// A missing module is raised here rather than returned: it is an error of the `require` that asked.
// Runs under bind::Guarded, so the strings here are gone before the error is raised.
int scriptSearcher(lua_State* L) {
    const std::string name = bind::Check<std::string>(L, 1);
    const std::string source = LuaManager::LoadLuaScript(name);
    // The leading "@" tells Lua that the chunk name is a file name, so messages for LuaMain read
    // "Assets/LuaScript/LuaMain.lua.txt:<line>:".
    const std::string chunkName = "@" + std::string(LuaManager::kScriptFolder) + name + LuaManager::kScriptSuffix;
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load " + chunkName;
        lua_pop(L, 1);
        throw std::runtime_error(message);
    }
    // Second result of a searcher: `require` hands it to the loaded chunk as an extra argument.
    // The + 1 skips the "@".
    lua_pushstring(L, chunkName.c_str() + 1);
    return 2;
}

}  // namespace

LuaManager::FrameFunction::~FrameFunction() {
    // Uses the plain pointer, so the environment must still be open here; whoever drops callbacks
    // has to do it before dropping their environment.
    if (env_ != nullptr) luaL_unref(env_->L(), LUA_REGISTRYINDEX, ref_);
}

void LuaManager::FrameFunction::Bind(LuaEnv& env, int index, const char* what) {
    // A second Bind would overwrite ref_ and leave the first function referenced in the registry.
    if (env_ != nullptr) throw std::logic_error("LuaManager: a frame function is bound once");
    lua_State* L = env.L();
    lua_pushvalue(L, index);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    env_ = &env;
    // Only the pointer is kept, so `what` must outlive this object; initAndRun passes string
    // literals.
    what_ = what;
}

namespace {
// The error message is on top of the message handler. Out of line, so that the call made every
// frame stays small enough to be inlined.
[[noreturn, gnu::noinline, gnu::cold]] void throwScriptError(lua_State* L, const char* what) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    // Two values go: the message, which took the function's place, and the handler below it.
    lua_pop(L, 2);
    throw std::runtime_error(std::string(what) + ": " + message);
}
}  // namespace

// The message handler and the function go on top of the stack and the handler is found relative
// to the top: every Lua call saved here is a step of a chain through the stack top.
inline void LuaManager::FrameFunction::operator()() const {
    lua_State* L = env_->L();
    lua_pushcfunction(L, env_->traceback());
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    const bind::ScriptCall watched(L, what_);
    if (lua_pcall(L, 0, 0, -2) != LUA_OK) throwScriptError(L, what_);
    lua_pop(L, 1);
}

LuaManager::LuaManager(ScriptSettings settings) : settings_(settings) {
    instance_ = this;
    SetWantsUpdate(true);
}

// Has to run again whenever `callbacks` is replaced or its luaFixedTick is bound, or the fixed
// steps would follow the earlier set.
void LuaManager::followFixedTick() { SetWantsFixedUpdate(static_cast<bool>(callbacks->luaFixedTick)); }

LuaManager::~LuaManager() {
    // A manager constructed later has put itself here and must stay registered.
    if (instance_ == this) instance_ = nullptr;
    // Callbacks go before the environments they point into.
    callbacks.reset();
    retiredCallbacks.clear();
    luaGetTextLanguage = nullptr;
}

lua_State* LuaManager::state() const { return luaEnv ? luaEnv->L() : nullptr; }

std::string LuaManager::LoadLuaScript(const std::string& path) {
    const std::string assetPath = std::string(kScriptFolder) + path + kScriptSuffix;
    auto asset = std::dynamic_pointer_cast<platform::TextAsset>(ResourceManager::Load(platform::AssetKind::Text, assetPath));
    if (asset == nullptr) throw std::runtime_error("module '" + path + "' not found: no script asset " + assetPath);
    if (RunSettings::ReadsScrambledContent()) return ResourceManager::Current().Encoder().DecodeTxt(asset->text());
    return asset->bytes();
}

namespace {
LuaManager::BootFailureHandler& bootFailureHandler() {
    static LuaManager::BootFailureHandler handler;
    return handler;
}
}  // namespace

void LuaManager::SetBootFailureHandler(BootFailureHandler handler) { bootFailureHandler() = std::move(handler); }
void LuaManager::ReportBootFailure(const std::string& reason) {
    if (bootFailureHandler()) bootFailureHandler()(reason);
}
void LuaManager::SetKeepRunningScriptsOnFailure(bool on) { keepRunningScriptsOnFailure_ = on; }

void LuaManager::InitAndRun() {
    // A call from a script runs inside the current environment; its error is the script's to catch.
    lua_Debug ar;
    const bool fromScript = luaEnv && lua_getstack(luaEnv->L(), 0, &ar) == 1;
    const std::shared_ptr<LuaEnv> previousEnv = luaEnv;
    bind::BindState* const previousBindState = bindState;
    const int previousMain = luaMain, previousCfgTextLanguage = luaCfgTextLanguage;
    const SAction previousTextLanguage = luaGetTextLanguage;
    const size_t retiredBefore = retiredCallbacks.size();
    const bool previousStarted = started;
    try {
        started = false;
        initAndRun();
        started = true;
        followFixedTick();
    } catch (const std::exception& e) {
        followFixedTick();
        if (fromScript) throw;
        if (keepRunningScriptsOnFailure_ && previousStarted && previousEnv && retiredCallbacks.size() > retiredBefore) {
            // initAndRun retired the earlier callbacks last; the failed ones go in their place.
            std::swap(callbacks, retiredCallbacks[retiredBefore]);
            followFixedTick();
            retiredEnvs.push_back(luaEnv);
            luaEnv = previousEnv;
            bindState = previousBindState;
            luaMain = previousMain;
            luaCfgTextLanguage = previousCfgTextLanguage;
            luaGetTextLanguage = previousTextLanguage;
            started = true;
            platform::Log::Error(std::string("LuaManager.InitAndRun: the new scripts did not start, the running ones go on: ") + e.what());
            return;
        }
        ReportBootFailure(e.what());
        throw;
    } catch (...) {
        followFixedTick();
        throw;
    }
}

void LuaManager::initAndRun() {
    BundleLoader::Init();

    if (luaEnv) retiredEnvs.push_back(luaEnv);
    retiredCallbacks.push_back(std::move(callbacks));
    callbacks = std::make_unique<Callbacks>();
    luaMain = luaCfgTextLanguage = LUA_NOREF;
    luaEnv = std::make_shared<LuaEnv>(settings_.memoryLimit);
    luaEnv->AddLoader(&bind::Guarded<scriptSearcher>);
    bindState = bind::FindState(luaEnv->L());

    luaEnv->DoString("require('LuaMain')", "chunk");

    lua_State* L = luaEnv->L();
    lua_getglobal(L, "LuaMain");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw std::runtime_error("LuaManager.InitAndRun: the script module LuaMain did not set the global table \"LuaMain\"");
    }
    const int table = lua_gettop(L);
    lua_pushvalue(L, table);
    luaMain = luaL_ref(L, LUA_REGISTRYINDEX);

    Callbacks& cb = *callbacks;
    auto bindFrameField = [&](const char* name, const char* what, FrameFunction& fn) {
        lua_getfield(L, table, name);
        if (lua_isfunction(L, -1)) fn.Bind(*luaEnv, -1, what);
        lua_pop(L, 1);
    };
    bindFrameField("Update", "LuaMain.Update", cb.luaUpdate);
    bindFrameField("FixedTick", "LuaMain.FixedTick", cb.luaFixedTick);
    cb.luaOnFocusChange = bindField(luaEnv, table, "OnFocusChange", [](auto fn) -> std::function<void(bool)> {
        return [fn](bool focus) {
            fn->call("LuaMain.OnFocusChange", 1, [focus](lua_State* S) { lua_pushboolean(S, focus); }, 0, [](lua_State*) {});
        };
    });
    cb.luaOnShutdown = bindField(luaEnv, table, "OnShutdown", [](auto fn) { return noArguments("LuaMain.OnShutdown", fn); });
    cb.luaRestart = bindField(luaEnv, table, "Restart", [](auto fn) { return noArguments("LuaMain.Restart", fn); });

    auto initAndRun = bindField(luaEnv, table, "InitAndRun", [](auto fn) { return noArguments("LuaMain.InitAndRun", fn); });
    lua_pop(L, 1);
    if (!initAndRun) throw std::runtime_error("LuaManager.InitAndRun: the table \"LuaMain\" has no function \"InitAndRun\"");
    initAndRun();
}

void LuaManager::AfterInitAllCode() {
    if (!luaEnv) throw std::runtime_error("LuaManager.AfterInitAllCode: no Lua environment (InitAndRun has not run)");
    lua_State* L = luaEnv->L();
    lua_getglobal(L, "CfgTextLanguage");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw std::runtime_error("LuaManager.AfterInitAllCode: there is no global table \"CfgTextLanguage\"");
    }
    // On the first call this is LUA_NOREF, which luaL_unref ignores; on a repeated call it frees
    // the earlier reference.
    luaL_unref(L, LUA_REGISTRYINDEX, luaCfgTextLanguage);
    lua_pushvalue(L, -1);
    luaCfgTextLanguage = luaL_ref(L, LUA_REGISTRYINDEX);
    luaGetTextLanguage = bindField(luaEnv, lua_gettop(L), "GetTextLanguageForHost", [](auto fn) -> SAction {
        return [fn](const std::string& id) {
            std::string text;
            fn->call("CfgTextLanguage.GetTextLanguageForHost", 1,
                     [&id](lua_State* S) { lua_pushlstring(S, id.data(), id.size()); }, 1, [&text](lua_State* S) {
                         size_t len = 0;
                         // Lua converts a number here too, so a result of 12 becomes "12"; nil, a
                         // table or a boolean gives null. The text is copied before `call` resets
                         // the stack.
                         const char* s = lua_tolstring(S, -1, &len);
                         if (s == nullptr) throw std::runtime_error("CfgTextLanguage.GetTextLanguageForHost did not return a text");
                         text.assign(s, len);
                     });
            return text;
        };
    });
    lua_pop(L, 1);
    if (!luaGetTextLanguage)
        throw std::runtime_error("LuaManager.AfterInitAllCode: \"CfgTextLanguage\" has no function \"GetTextLanguageForHost\"");
}

std::string LuaManager::ReloadModules(const std::vector<std::string>& names, const std::vector<std::string>& changedPaths) {
    if (!luaEnv || !started) return "the scripts have not started";
    try {
        tavimoor::ReloadModules(luaEnv->L(), names, changedPaths, &bind::Guarded<scriptSearcher>);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // The host's text lookup is the function it bound, not the table: bind the new one.
    if (luaCfgTextLanguage != LUA_NOREF) {
        try {
            AfterInitAllCode();
        } catch (const std::runtime_error& e) {
            platform::Log::Error(std::string("watch: ") + e.what());
        }
    }
    return {};
}

bool LuaManager::Restart() {
    Callbacks* cb = callbacks.get();
    if (!cb->luaRestart) return false;
    // The script may call InitAndRun from here: that only retires the callbacks, so the function
    // being run is not destroyed under itself.
    cb->luaRestart();
    return true;
}

void LuaManager::Update() {
    if (!retiredEnvs.empty() || !retiredCallbacks.empty()) {
        retiredCallbacks.clear();
        retiredEnvs.clear();
    }
    if (!luaEnv) return;
    if (bindState) bind::Maintain(*bindState);
    // Left to its own pace, Lua's collector lets a heap whose frames each make a little garbage
    // grow for hours: the park, making under a KiB a frame, grew past 100 MiB in 300,000 frames
    // and then ran into the memory limit, while a full collection brought it back to a few MiB.
    // One incremental step in every frame after the scripts allocated keeps the heap near what
    // is live; a frame that allocated nothing costs a compare.
    if (const std::size_t heap = luaEnv->MemoryInUse(); heap > heapAfterLastStep_) {
        lua_gc(luaEnv->L(), LUA_GCSTEP, 0);
        heapAfterLastStep_ = luaEnv->MemoryInUse();
    }
    Callbacks* cb = callbacks.get();
    if (cb->luaUpdate) {
        platform::ProfileScope phase("LuaMain.Update");
        cb->luaUpdate();
    }
}

void LuaManager::FixedUpdate() {
    Callbacks* cb = callbacks.get();
    if (cb->luaFixedTick) {
        platform::ProfileScope phase("LuaMain.FixedTick");
        cb->luaFixedTick();
    }
}

void LuaManager::OnApplicationFocus(bool focus) {
    Callbacks* cb = callbacks.get();
    if (cb->luaOnFocusChange) cb->luaOnFocusChange(focus);
}

void LuaManager::OnDestroy() {
    Callbacks* cb = callbacks.get();
    if (cb->luaOnShutdown) cb->luaOnShutdown();
}

}  // namespace tavimoor
