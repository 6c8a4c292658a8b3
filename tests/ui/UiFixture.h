/*
 * Gives each user-interface test its own host world, built in SetUp and undone in TearDown, in a
 * scratch folder named after the suite and test. SetUp empties that folder, creates the World,
 * registers the component types and starts collecting log messages. A test then writes resources,
 * makes the UI root, runs Lua and steps frames through the helpers, and reads the results from the
 * widgets or the collected log.
 */
#pragma once
// A World of its own for every user-interface test: packaged resources in a fresh folder (window
// and cell templates are written there), a 1000 × 1000 screen, the host's UI root, and the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "base/RunSettings.h"
#include "config/UIImageLanguage.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "script/LuaBehaviour.h"
#include "surface/Surface.h"
#include "tests/support/LuaChunks.h"
#include "ui/UIManager.h"
#include "ui/UiRoot.h"

namespace tavimoor::testing_ui {

namespace fs = std::filesystem;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / "ui_tests" / (std::string(info->test_suite_name()) + "." + info->name());
        // A run that was cut short never reached TearDown, so leftovers of the same test are
        // cleared here as well.
        fs::remove_all(root);
        fs::create_directories(root / "content" / "resources");
        platform::WorldOptions options;
        options.fixedDeltaTime = 1.0 / 50;
        options.contentPath = root / "content";
        options.writablePath = root / "data";
        world = std::make_unique<platform::World>(options);
        platform::Device::SetScreenSize({1000, 1000});
        RunSettings::Reset();
        RegisterScriptComponents();
        RegisterUiComponents();
        RegisterImageLanguageComponent();
        platform::Log::SetConsoleEnabled(false);
        // The listener captures this and appends to log, so it must be removed before the fixture
        // is gone. The text arrives as a view and is copied, because log keeps it after the call.
        token = platform::Log::AddListener([this](std::string_view text, std::string_view, platform::LogType type) {
            log.emplace_back(type, std::string(text));
        });
    }

    void TearDown() override {
        // lua_close runs pending finalizers, so it comes while the world still exists.
        if (L != nullptr) lua_close(L);
        // Removed before world.reset(), so nothing logged while the world is destroyed reaches
        // log.
        platform::Log::RemoveListener(token);
        world.reset();
        fs::remove_all(root);
    }

    void WriteResource(const std::string& path, const std::string& text) {
        fs::path file = root / "content" / "resources" / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    UIManager& MakeRoot() {
        // Instance() is dereferenced straight away, so the root has to be created first.
        CreateUiRoot();
        return *UIManager::Instance();
    }

    // A Lua state with the whole surface (no script host).
    lua_State* Lua() {
        // Made on first use and then kept: every Run and Is of one test works on the same state.
        if (L == nullptr) {
            L = luaL_newstate();
            luaL_openlibs(L);
            surface::RegisterAll(L);
        }
        return L;
    }
    std::string Run(const std::string& code) { return test::RunChunk(Lua(), code); }
    bool Is(const std::string& expr) { return test::IsTrue(Lua(), expr); }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) world->RunFrame();
    }
    bool Logged(platform::LogType type, const std::string& text) const {
        for (const auto& [t, m] : log)
            if (t == type && m.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path root;
    std::unique_ptr<platform::World> world;
    std::vector<std::pair<platform::LogType, std::string>> log;
    int token = 0;
    lua_State* L = nullptr;
};

}  // namespace tavimoor::testing_ui
