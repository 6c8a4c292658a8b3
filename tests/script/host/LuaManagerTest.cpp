#include "script/LuaManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/io/Resources.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "script/LuaEnv.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;

// A World over a scratch content directory, with the script host on one object. The scripts report
// through a global table "seen" that the test reads back.
class LuaManagerTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) / ("luamanager_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "resources" / "Assets" / "LuaScript");
        resources_ = std::make_unique<ResourceManager>(ResEncoder::Settings{"Qkey", 0});
        platform::Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        manager_ = nullptr;
        world_.reset();
        resources_.reset();
        platform::Log::SetConsoleEnabled(true);
    }
    const ResEncoder& encoder() const { return resources_->Encoder(); }

    void writeScript(const std::string& module, const std::string& source, bool scrambled = false) {
        std::ofstream(root_ / "resources" / "Assets" / "LuaScript" / (module + ".lua.txt"), std::ios::binary)
            << (scrambled ? encoder().EncodeTxt(source) : source);
    }

    void start(platform::PlatformKind kind, ScriptSettings settings = {}) {
        platform::WorldOptions options;
        options.fixedDeltaTime = 0.05;
        options.contentPath = root_;
        options.writablePath = root_ / "data";
        world_ = std::make_unique<platform::World>(options);
        platform::Device::SetPlatformKind(kind);
        auto object = platform::GameObject::Create("Lua");
        manager_ = object->AddComponent<LuaManager>(settings);
    }

    // seen[key] as text, or "nil".
    std::string seen(const char* key) {
        lua_State* L = manager_->state();
        lua_getglobal(L, "seen");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return "nil";
        }
        lua_getfield(L, -1, key);
        // luaL_tolstring pushes the text on top of the value and the table, hence the three pops.
        // The text is copied first, since Lua may free the string once it is off the stack. A
        // missing key reads as "nil", just like a missing table.
        std::string v = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 3);
        return v;
    }

    fs::path root_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<platform::World> world_;
    // Not owned: the component belongs to its game object, and start() sets the pointer anew for
    // each world.
    LuaManager* manager_ = nullptr;
};

const char* kCounting = R"(
seen = { init = 0, update = 0, fixed = 0, focus = "none" }
LuaMain = {}
function LuaMain.InitAndRun() seen.init = seen.init + 1 end
function LuaMain.Update() seen.update = seen.update + 1 end
function LuaMain.FixedTick() seen.fixed = seen.fixed + 1 end
function LuaMain.OnFocusChange(f) seen.focus = tostring(f) end
)";

TEST_F(LuaManagerTest, ForwardsFramesFixedStepsAndFocus) {
    writeScript("LuaMain", kCounting);
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    EXPECT_EQ(seen("init"), "1");
    for (int i = 0; i < 4; ++i) world_->RunFrame();
    EXPECT_EQ(seen("update"), "4");
    EXPECT_EQ(seen("fixed"), "10");  // 4 frames of 0.05 s = 0.2 s of 0.02 s steps
    world_->SetFocus(false);
    EXPECT_EQ(seen("focus"), "false");
    world_->SetFocus(true);
    EXPECT_EQ(seen("focus"), "true");
    // This LuaMain defines no Restart, and the result reports that there was nothing to call.
    EXPECT_FALSE(manager_->Restart());
}

TEST_F(LuaManagerTest, EveryEnvironmentHasTheHeapLimitOfTheSettings) {
    writeScript("LuaMain", "LuaMain = { InitAndRun = function() end }");
    start(platform::PlatformKind::EditorMacOS, ScriptSettings{.memoryLimit = 8u << 20});
    for (int run = 0; run < 2; ++run) {
        manager_->InitAndRun();
        EXPECT_EQ(manager_->Env()->MemoryLimitOfThis(), 8u << 20) << "run " << run;
    }
}

TEST_F(LuaManagerTest, RestartCallsTheScriptsFunctionWhenThereIsOne) {
    writeScript("LuaMain", "seen = {}\nLuaMain = { InitAndRun = function() end, Restart = function() seen.restarted = true end }");
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    EXPECT_TRUE(manager_->Restart());
    EXPECT_EQ(seen("restarted"), "true");
}

TEST_F(LuaManagerTest, ModuleNamesKeepTheirDotsAndMissingModulesRaise) {
    // The pcall keeps the failed require from ending LuaMain itself, so its message can be stored
    // and read back.
    writeScript("LuaMain", R"(
seen = { value = require("park.cats").value }
local ok, err = pcall(require, "park.dogs")
seen.missing = err
LuaMain = { InitAndRun = function() end }
)");
    writeScript("park.cats", "return { value = 'meow' }");
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    EXPECT_EQ(seen("value"), "meow");
    EXPECT_NE(seen("missing").find("Assets/LuaScript/park.dogs.lua.txt"), std::string::npos) << seen("missing");
}

TEST_F(LuaManagerTest, DevicePlatformsUnscrambleModulesTheEditorReadsThemAsStored) {
    const std::string source = "seen = { text = '猫 café' }\nLuaMain = { InitAndRun = function() end }";
    writeScript("LuaMain", source, /*scrambled=*/true);
    start(platform::PlatformKind::Android);
    manager_->InitAndRun();
    EXPECT_EQ(seen("text"), "猫 café");
    EXPECT_EQ(LuaManager::LoadLuaScript("LuaMain"), source);

    world_.reset();
    start(platform::PlatformKind::EditorWindows);
    EXPECT_EQ(LuaManager::LoadLuaScript("LuaMain"), encoder().EncodeTxt(source));
}

// A failing step raises, and nothing after it is bound: the frame callbacks are read before
// "InitAndRun", so a missing "InitAndRun" leaves "Update" bound.
TEST_F(LuaManagerTest, EntryContractFailuresRaiseAndBindNothingAfterTheFailingStep) {
    struct Case {
        // The text the error must contain, and what seen.update reads after one more frame; "nil"
        // means that no Update ran.
        std::string source, mentions, updateAfter;
    };
    // The first source lacks its closing brace and never compiles; the second runs but defines no
    // LuaMain; the third fails only after Update was read, so its Update still runs; the last
    // raises from inside InitAndRun.
    const std::vector<Case> cases = {
        {"LuaMain = { Update = function() seen.update = true end", "LuaMain", "nil"},
        {"Other = { Update = function() seen.update = true end }", "\"LuaMain\"", "nil"},
        {"LuaMain = { Update = function() seen.update = true end }", "\"InitAndRun\"", "true"},
        {"LuaMain = { InitAndRun = function() error('inside init') end }", "inside init", "nil"},
    };
    start(platform::PlatformKind::EditorMacOS);
    for (const auto& [source, mentions, updateAfter] : cases) {
        writeScript("LuaMain", "seen = {}\n" + source);
        platform::Resources::UnloadAll();  // the platform caches assets by path
        try {
            manager_->InitAndRun();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << source;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
        }
        world_->RunFrame();
        EXPECT_EQ(seen("update"), updateAfter) << source;
    }
}

TEST_F(LuaManagerTest, TextFunctionIsBoundByAfterInitAllCode) {
    writeScript("LuaMain", R"(
CfgTextLanguage = { GetTextLanguageForHost = function(id) return "<" .. id .. ">" end }
LuaMain = { InitAndRun = function() end }
)");
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    // The script has defined the function by now, but the host side stays empty until
    // AfterInitAllCode binds it.
    EXPECT_FALSE(manager_->luaGetTextLanguage);
    manager_->AfterInitAllCode();
    ASSERT_TRUE(manager_->luaGetTextLanguage);
    EXPECT_EQ(manager_->luaGetTextLanguage("天"), "<天>");
}

TEST_F(LuaManagerTest, InitAndRunFromInsideAScriptReplacesTheEnvironmentSafely) {
    // The old environment's Update calls InitAndRun: the new environment takes over and the old one
    // is closed only once its code has returned.
    writeScript("LuaMain", R"(
seen = { update = 0 }
LuaMain = { InitAndRun = function() end }
function LuaMain.Update()
    seen.update = seen.update + 1
    if reinit and seen.update == 1 then reinit() end
end
)");
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    lua_State* old = manager_->state();
    // A plain C function can't capture, so the manager travels as the closure's upvalue.
    lua_pushlightuserdata(old, manager_);
    lua_pushcclosure(old, [](lua_State* L) {
        static_cast<LuaManager*>(lua_touserdata(L, lua_upvalueindex(1)))->InitAndRun();
        return 0;
    }, 1);
    // Set in the old environment only. In the new one reinit is nil, so the same Update doesn't
    // start over again.
    lua_setglobal(old, "reinit");
    world_->RunFrame();
    // The old state is still open while the new one is made, so the two addresses differ. From
    // here on, old may only be compared, because it has been closed.
    EXPECT_NE(manager_->state(), old);
    world_->RunFrame();
    EXPECT_EQ(seen("update"), "1");  // the new environment's first Update
}

TEST_F(LuaManagerTest, AnErrorInUpdateCarriesItsTracebackEveryFrameAndLeavesTheStackAsItWas) {
    writeScript("LuaMain", R"(
LuaMain = { InitAndRun = function() end }
local n = 0
local function deeper() error("broken frame " .. n) end
function LuaMain.Update() n = n + 1 deeper() end
)");
    start(platform::PlatformKind::EditorMacOS);
    manager_->InitAndRun();
    std::vector<std::string> errors;
    // Copies the text of each exception entry, since the view need not outlive the call. The
    // listener refers to the local vector and is removed before the checks.
    const int token = platform::Log::AddListener([&](std::string_view message, std::string_view, platform::LogType type) {
        if (type == platform::LogType::Exception) errors.emplace_back(message);
    });
    // An error handler or message left behind by a failing Update would raise the top with every
    // frame.
    const int top = lua_gettop(manager_->state());
    for (int i = 0; i < 3; ++i) world_->RunFrame();
    platform::Log::RemoveListener(token);
    EXPECT_EQ(lua_gettop(manager_->state()), top);
    ASSERT_EQ(errors.size(), 3u);
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].rfind("LuaMain.Update: Assets/LuaScript/LuaMain.lua.txt:4: broken frame " + std::to_string(i + 1), 0), 0u)
            << errors[i];
        EXPECT_NE(errors[i].find("stack traceback:"), std::string::npos) << errors[i];
        EXPECT_NE(errors[i].find("deeper"), std::string::npos) << errors[i];
    }
}

TEST_F(LuaManagerTest, FixedStepsFollowTheFixedTickOfTheScriptsRunningNow) {
    // Fixed steps reach the scripts only while the running LuaMain has a FixedTick, through reloads
    // and through a failed reload that keeps the earlier scripts running. Each environment's
    // global `variant` picks which LuaMain it gets.
    writeScript("LuaMain", R"(
seen = { fixed = 0 }
LuaMain = { InitAndRun = function() if variant == "failing" then error("not today") end end }
if variant == "ticking" then function LuaMain.FixedTick() seen.fixed = seen.fixed + 1 end end
)");
    // Static because the initializer lambda captures nothing. It is read whenever an environment
    // is made, so it has to be set before InitAndRun.
    static std::string variant;
    LuaEnv::SetInitializer([](lua_State* L) {
        lua_pushstring(L, variant.c_str());
        lua_setglobal(L, "variant");
    });
    // The destructor puts both process-wide settings back even if an exception ends the test.
    struct Reset {
        ~Reset() {
            LuaEnv::SetInitializer(nullptr);
            LuaManager::SetKeepRunningScriptsOnFailure(false);
        }
    } reset;
    start(platform::PlatformKind::EditorMacOS);
    variant = "still";
    manager_->InitAndRun();
    world_->RunFrame();  // steps 1 and 2 (0.05 s of 0.02 s steps)
    EXPECT_EQ(seen("fixed"), "0");

    variant = "ticking";
    manager_->InitAndRun();
    // The first frame left 0.01 s over, so this one has 0.06 s and makes three steps; the next has
    // 0.05 s and makes two.
    world_->RunFrame();
    EXPECT_EQ(seen("fixed"), "3");  // steps 3 to 5

    LuaManager::SetKeepRunningScriptsOnFailure(true);
    variant = "failing";
    // With the flag set, the script's error doesn't come out of InitAndRun, and the ticking
    // environment keeps its count: 3 + 2 = 5.
    manager_->InitAndRun();
    world_->RunFrame();
    EXPECT_EQ(seen("fixed"), "5");  // the ticking scripts go on: steps 6 and 7

    variant = "still";
    manager_->InitAndRun();
    world_->RunFrame();
    // Steps fall into this frame too, but the new environment has no FixedTick and its count
    // starts at 0.
    EXPECT_EQ(seen("fixed"), "0");
}

}  // namespace
}  // namespace tavimoor
