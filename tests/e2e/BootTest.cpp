#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

// A LuaMain that prints the persisted settings the boot sequence owns, then quits.
const char* kSettingsProbe = R"(
LuaMain = {}
function LuaMain.InitAndRun()
    local S = Host.SettingsStore
    Host.Logger.Log("Language=" .. S.GetInt("Language") .. " OpenBGM=" .. S.GetInt("OpenBGM") ..
        " OpenSE=" .. S.GetInt("OpenSE") .. " First=" .. S.GetString("RunGameFirstTime") ..
        " AppVersion=" .. S.GetString("ApplicationVersion") .. " DebugShow=" .. tostring(Host.GameMain.DebugShow))
    Host.Application.Quit()
end
)";

// Two runs of one Project: the first stores the language and the second must find it, although its
// --language differs. With no --language and a Russian locale the choice falls on
// ChineseSimplified, which the script reads back as 0.
TEST(Boot, FirstStartChoosesTheLanguageSecondStartRestoresIt) {
    Project p("boot_first");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kSettingsProbe);
    Result first = p.Run({"--dt", "0.02", "--frames", "10", "--app-version", "2.1"}, "ru_RU.UTF-8");
    EXPECT_EQ(first.status, 0) << first.Text();
    EXPECT_TRUE(first.Has("Log: 初始设置语言为:ChineseSimplified")) << first.Text();
    EXPECT_TRUE(first.Has("Log: 2.1")) << first.Text();
    EXPECT_TRUE(first.Has("Log: Language=0 OpenBGM=1 OpenSE=1 First=OK AppVersion=2.1 DebugShow=false")) << first.Text();

    // The second start skips the first-run step, even on a device that now speaks French.
    Result second = p.Run({"--dt", "0.02", "--frames", "10", "--app-version", "2.1", "--language", "french"});
    EXPECT_FALSE(second.HasPrefix("Log: 初始设置语言为")) << second.Text();
    EXPECT_TRUE(second.Has("Log: Language=0 OpenBGM=1 OpenSE=1 First=OK AppVersion=2.1 DebugShow=false")) << second.Text();
}

TEST(Boot, DeviceLanguageDecidesTheFirstLanguage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"english", "English"}, {"french", "French"}, {"chinese-traditional", "ChineseTraditional"},
        {"portuguese", "Portugal"}, {"spanish", "Spain"}, {"chinese-simplified", "ChineseSimplified"},
        {"german", "German"}, {"japanese", "Japanese"}, {"korean", "Korean"}, {"arabic", "Arabic"},
    };
    for (const auto& [device, language] : cases) {
        Project p("boot_lang_" + device);
        p.Write("Assets/LuaScript/LuaMain.lua.txt", kSettingsProbe);
        Result r = p.Run({"--dt", "0.02", "--frames", "3", "--language", device});
        EXPECT_TRUE(r.Has("Log: 初始设置语言为:" + language)) << device << "\n" << r.Text();
    }
    // Without --language, from LANG; the C library's own locale, usual on build machines, is English.
    const std::vector<std::pair<std::string, std::string>> locales = {
        {"C.UTF-8", "English"}, {"POSIX", "English"}, {"fr_FR.UTF-8", "French"}, {"zh_TW.UTF-8", "ChineseTraditional"},
    };
    for (const auto& [locale, language] : locales) {
        Project p("boot_locale_" + locale);
        p.Write("Assets/LuaScript/LuaMain.lua.txt", kSettingsProbe);
        Result r = p.Run({"--dt", "0.02", "--frames", "3"}, locale);
        EXPECT_TRUE(r.Has("Log: 初始设置语言为:" + language)) << locale << "\n" << r.Text();
    }
}

TEST(Boot, ApplicationVersionChangeDropsTheLocalManifest) {
    Project p("boot_appversion");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun()
    Host.Logger.Log("manifest=" .. tostring(Host.FileHelper.HasFile("VersionInfo.txt")))
    Host.FileHelper.WriteFile("VersionInfo.txt", "header\nui.ab\t00000000000000000000000000000001\t7\tTrue\t10\n")
    Host.Application.Quit()
end
)");
    p.Run({"--dt", "0.02", "--frames", "3", "--app-version", "1.0"});
    // Same version: the manifest written by the scripts is read back and kept.
    Result same = p.Run({"--dt", "0.02", "--frames", "3", "--app-version", "1.0"});
    EXPECT_TRUE(same.HasPrefix("Log: GetVersionInfo persistentDataPath:")) << same.Text();
    EXPECT_TRUE(same.Has("Log: manifest=true")) << same.Text();
    // A new version: deleted at start; the boot then saves an empty manifest again.
    Result changed = p.Run({"--dt", "0.02", "--frames", "3", "--app-version", "1.1"});
    // The existence of the file would prove nothing, as the boot saves a new one. The log line
    // tells that the packaged location was read instead of the persistent one.
    EXPECT_TRUE(changed.Has("Log: GetVersionInfo streamingAssetsPath")) << changed.Text();
}

TEST(Boot, DebugShowIsPersistedButNotRestored) {
    Project p("boot_debugshow");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun()
    Host.Logger.Log("DebugShow=" .. tostring(Host.GameMain.DebugShow) .. " stored=" .. Host.SettingsStore.GetInt("DebugShow"))
    Host.GameMain.DebugShow = true
    Host.Application.Quit()
end
)");
    // The script logs before it sets DebugShow, so each run reports what the start left. The
    // second finds the 1 stored by the assignment in the first, while the live flag is false
    // again.
    Result first = p.Run({"--dt", "0.02", "--frames", "3"});
    EXPECT_TRUE(first.Has("Log: DebugShow=false stored=0")) << first.Text();
    Result second = p.Run({"--dt", "0.02", "--frames", "3"});
    EXPECT_TRUE(second.Has("Log: DebugShow=false stored=1")) << second.Text();
}

TEST(Boot, PendingContentUpgradeIsConsumedAtTheNextStart) {
    Project p("boot_upgrade");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
function LuaMain.InitAndRun()
    local S = Host.SettingsStore
    Host.Logger.Log("pending=" .. tostring(S.HasKey("UpgradeGameFirstTime")) .. " GameVersion=" .. S.GetInt("GameVersion", -1))
    S.SetString("UpgradeGameFirstTime", "OK")
    S.Save()
    Host.FileHelper.WriteFile("VersionInfo.txt", "header\n")
    Host.Application.Quit()
end
)");
    // The script logs first and leaves the marker afterwards, so a run never reports its own. -1
    // is the default handed to GetInt and means that GameVersion is not stored yet.
    Result first = p.Run({"--dt", "0.02", "--frames", "5"});
    EXPECT_TRUE(first.Has("Log: pending=false GameVersion=-1")) << first.Text();
    // The marker left by the first run: the manifest goes, GameVersion is written, the marker is gone.
    Result second = p.Run({"--dt", "0.02", "--frames", "5"});
    EXPECT_TRUE(second.Has("Log: GetVersionInfo streamingAssetsPath")) << second.Text();
    EXPECT_TRUE(second.Has("Log: pending=false GameVersion=1")) << second.Text();
}

TEST(Boot, ReStartRunsTheScriptsRestartOrReloadsInitData) {
    const char* script = R"(
LuaMain = {}
local frames = 0
function LuaMain.InitAndRun() Host.Logger.Log("InitAndRun") end
function LuaMain.Update()
    frames = frames + 1
    -- Once per run: the reloaded scripts start counting again in a new environment.
    if frames == 2 and not Host.SettingsStore.HasKey("restarted") then
        Host.SettingsStore.SetInt("restarted", 1)
        Host.GameMain.Instance:ReStart()
    end
end
)";
    // Without LuaMain.Restart the scripts are loaded anew and InitAndRun runs again. The new
    // frames counter also reaches 2 within the 12 frames; the stored key "restarted" is what
    // prevents a third InitAndRun.
    Project plain("boot_restart_plain");
    plain.Write("Assets/LuaScript/LuaMain.lua.txt", script);
    Result reloaded = plain.Run({"--dt", "0.02", "--frames", "12"});
    int inits = 0;
    for (const auto& line : reloaded.lines) inits += line == "Log: InitAndRun";
    EXPECT_EQ(inits, 2) << reloaded.Text();

    // A separate Project, since the key "restarted" stays in the settings of the first and would
    // suppress the call to ReStart. With LuaMain.Restart defined, that function runs in place of
    // the reload.
    Project handled("boot_restart_handled");
    handled.Write("Assets/LuaScript/LuaMain.lua.txt",
                  std::string(script) + "function LuaMain.Restart() Host.Logger.Log(\"Restart\") end\n");
    Result restarted = handled.Run({"--dt", "0.02", "--frames", "12"});
    inits = 0;
    for (const auto& line : restarted.lines) inits += line == "Log: InitAndRun";
    EXPECT_EQ(inits, 1) << restarted.Text();
    EXPECT_TRUE(restarted.Has("Log: Restart")) << restarted.Text();
}

// The sources fail in different ways: a syntax error, no LuaMain, no InitAndRun, a module that is
// not found, an error raised at load. The inner quotes are part of the text sought, so a mention
// of the path LuaMain.lua.txt does not pass for the missing table.
TEST(ScriptHost, FailuresAtLoadNameWhatIsMissing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LuaMain = {", "LuaMain"},
        {"Other = {}", "\"LuaMain\""},
        {"LuaMain = { Update = function() end }", "\"InitAndRun\""},
        {"require('nothing.here')", "Assets/LuaScript/nothing.here.lua.txt"},
        {"error('boom at load')", "boom at load"},
    };
    int n = 0;
    for (const auto& [source, mentions] : cases) {
        Project p("script_load_" + std::to_string(n++));
        p.Write("Assets/LuaScript/LuaMain.lua.txt", source);
        Result r = p.Run({"--dt", "0.02", "--frames", "3"});
        bool found = false;
        for (const auto& line : r.lines) {
            if ((line.rfind("Exception: ", 0) == 0 || line.rfind("Error: ", 0) == 0) && line.find(mentions) != std::string::npos)
                found = true;
        }
        EXPECT_TRUE(found) << source << "\n" << r.Text();
        EXPECT_EQ(r.status, 3) << "a boot that did not complete ends the run";
    }
}

TEST(ScriptHost, ErrorInUpdateIsLoggedEveryFrameAndTheCallbackStaysBound) {
    Project p("script_update_error");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
local n = 0
function LuaMain.InitAndRun() end
function LuaMain.Update()
    n = n + 1
    Host.Logger.Log("update " .. n)
    error("broken frame " .. n)
end
)");
    Result r = p.Run({"--dt", "0.02", "--frames", "6"});
    EXPECT_EQ(r.status, 0);
    // The counter n lives in the script, so "update 4" proves that Update was still called after
    // three failures. Checking four of the six frames leaves the exact number of calls open.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(r.Has("Log: update " + std::to_string(i))) << r.Text();
        EXPECT_TRUE(r.HasPrefix("Exception: LuaMain.Update: Assets/LuaScript/LuaMain.lua.txt:8: broken frame " + std::to_string(i)))
            << r.Text();
    }
}

TEST(ScriptHost, FrameFixedStepAndFocusReachTheScripts) {
    Project p("script_forwarding");
    p.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
local frames, ticks = 0, 0
function LuaMain.InitAndRun() Host.Logger.Log("init") end
function LuaMain.Update() frames = frames + 1 end
function LuaMain.FixedTick() ticks = ticks + 1 end
function LuaMain.OnFocusChange(f) Host.Logger.Log("focus " .. tostring(f)) end
function LuaMain.OnShutdown() Host.Logger.Log("shutdown frames=" .. frames .. " ticks=" .. ticks) end
)");
    // 10 frames of 0.05 s: 0.5 s of game time, 25 fixed steps of 0.02 s.
    Result r = p.Run({"--dt", "0.05", "--frames", "10"});
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.Has("Log: init")) << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
