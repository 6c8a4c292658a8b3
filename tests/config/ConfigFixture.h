/*
 * Gives the configuration tests a clean state on disk and in the static settings, and captures
 * what the code under test logs. SetUp builds the folders, the resource manager and the World,
 * then resets the static state. A test writes its tables through the Write helpers, runs a load
 * and compares the captured log texts with the expected ones. The platform kind has to be set
 * before a resource is written, because it decides whether the stored bytes are scrambled.
 * TearDown releases things in the opposite order to their creation.
 */
#pragma once
// A World of its own for every test: a content directory with packaged resources, opened with the
// text key "k", a writable data directory and a project folder under a fresh temporary directory,
// and the log lines of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RunSettings.h"
#include "config/ConfigManager.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Device.h"
#include "platform/io/Resources.h"
#include "platform/world/World.h"

namespace tavimoor::testing_config {

namespace fs = std::filesystem;

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name make the folder, for example
        // config_tests/ConfigManagerTest.LoadsTheCurrentLanguageOnce, so tests of different names
        // do not share files; remove_all then drops what an aborted run left there.
        root = fs::path(::testing::TempDir()) / "config_tests" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "content" / "resources");
        fs::create_directories(root / "project");
        platform::WorldOptions options;
        options.contentPath = root / "content";
        options.writablePath = root / "data";
        resources = std::make_unique<ResourceManager>(ResEncoder::Settings{"k", 0});
        world = std::make_unique<platform::World>(options);
        platform::Device::SetPlatformKind(platform::PlatformKind::Other);
        platform::DataDirs::SetProjectPath(root / "project");
        RunSettings::Reset();
        ConfigManager::textLanguageCfgDic.clear();
        platform::Log::SetConsoleEnabled(false);
        // The listener captures this and fills log, so TearDown has to remove it before the
        // fixture is destroyed. Its second argument is dropped: tests compare only type and text.
        token = platform::Log::AddListener([this](std::string_view text, std::string_view, platform::LogType type) {
            log.emplace_back(type, std::string(text));
        });
    }

    void TearDown() override {
        platform::Log::RemoveListener(token);
        ConfigManager::textLanguageCfgDic.clear();
        world.reset();
        resources.reset();
        fs::remove_all(root);
    }

    static void WriteFile(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        // Binary mode keeps CR LF and scrambled bytes exactly as given, and the temporary stream
        // closes at the end of the statement, so a read that follows finds the whole file.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A packaged resource, stored scrambled when the platform reads scrambled texts.
    void WriteResource(const std::string& projectPath, const std::string& text) const {
        WriteFile(root / "content" / "resources" / projectPath,
                  RunSettings::ReadsScrambledContent() ? Encoder().EncodeTxt(text) : text);
    }
    const ResEncoder& Encoder() const { return resources->Encoder(); }
    void WriteProjectFile(const std::string& projectPath, const std::string& bytes) const {
        WriteFile(root / "project" / projectPath, bytes);
    }

    // The texts logged at `type`, in order.
    std::vector<std::string> Logged(platform::LogType type) const {
        std::vector<std::string> out;
        for (const auto& [t, text] : log)
            if (t == type) out.push_back(text);
        return out;
    }
    std::vector<std::string> Warnings() const { return Logged(platform::LogType::Warning); }
    std::vector<std::string> Errors() const { return Logged(platform::LogType::Error); }

    fs::path root;
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<platform::World> world;
    std::vector<std::pair<platform::LogType, std::string>> log;
    int token = 0;
};

}  // namespace tavimoor::testing_config
