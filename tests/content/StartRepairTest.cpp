// What a start does with damaged local state: a manifest or settings file that is not whole is set
// aside as *.corrupt (an error in the log) and the host starts from the packaged state; a
// downloaded bundle that is missing or of the wrong size drops the upgrade, and the next check
// downloads it again. Nothing is opened unverified, and an unchanged manifest is not rewritten.
#include <sys/stat.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "content/ResourceManager.h"
#include "platform/io/SettingsStore.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::LogType;
using platform::PlatformKind;

class StartRepair : public ::testing::Test {
public:
    void SetUp() override {
        Source::Sample(1, "one").Pack(dir.path / "src1", v1());
        Source two = Source::Sample(1, "two");
        two.files["Assets/UI/OnlyInTwo.txt"] = "new in two";
        two.Pack(dir.path / "src2", dir.path / "v2");
        nginx = std::make_unique<Nginx>(dir.path / "v2/hotupdate");
    }
    fs::path v1() const { return dir.path / "v1"; }
    fs::path data() const { return dir.path / "data"; }

    void Boot() {
        boot.reset();
        boot = std::make_unique<Booted>(v1(), data(), PlatformKind::Android, 1, nginx->Url());
    }
    // Boots and upgrades to v2.
    void InstallTwo() {
        fs::remove_all(data());
        Boot();
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        ASSERT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
        ASSERT_EQ(Label(), "two");
        boot.reset();
    }
    std::string Label() {
        auto text = ResourceManager::LoadText("Assets/UI/Label.txt");
        return text ? text->text() : "";
    }
    // After a repair: the packaged content runs, and the next check downloads v2 again.
    void ExpectPackagedThenUpgradesAgain() {
        EXPECT_EQ(Label(), "one");
        EXPECT_TRUE(BundleVersion::IsPackagedData("ui.ab"));
        EXPECT_TRUE(fs::is_regular_file(data() / "VersionInfo.txt")) << "the packaged manifest is saved in its place";
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        EXPECT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
        EXPECT_EQ(Label(), "two");
    }

    TempDir dir;
    LogCapture log;
    std::unique_ptr<Nginx> nginx;
    std::unique_ptr<Booted> boot;
};

TEST_F(StartRepair, ADamagedLocalManifestIsSetAsideAndThePackagedOneUsed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"empty", [](const fs::path& f) { WriteFile(f, ""); }},
        {"random bytes", [](const fs::path& f) { WriteFile(f, std::string("\x8f\x01\tzz\x00\xff\n\x13", 9)); }},
        {"cut in the middle of a line", [](const fs::path& f) {
             const std::string text = ReadFile(f);
             WriteFile(f, text.substr(0, text.size() - 20));
         }},
        {"a CRC cell abc", [](const fs::path& f) {
             std::string text = ReadFile(f);
             const size_t line = text.find("ui.ab\t");
             const size_t crc = text.find('\t', text.find('\t', line) + 1) + 1;
             text.replace(crc, text.find('\t', crc) - crc, "abc");
             WriteFile(f, text);
         }},
        {"a directory", [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "inside");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallTwo();
        const fs::path manifest = data() / "VersionInfo.txt";
        c.damage(manifest);
        Boot();
        EXPECT_TRUE(log.Contains(LogType::Error, "VersionInfo.txt")) << log.Text();
        EXPECT_TRUE(log.Contains(LogType::Error, "set aside as")) << log.Text();
        EXPECT_TRUE(fs::exists(data() / "VersionInfo.txt.corrupt"));
        ExpectPackagedThenUpgradesAgain();
    }
}

TEST_F(StartRepair, AMissingEmptyOrCutDownloadedBundleFallsBackToThePackagedContent) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path& f) { fs::remove(f); }, "is missing"},
        {"empty", [](const fs::path& f) { WriteFile(f, ""); }, "is empty"},
        {"cut short", [](const fs::path& f) { WriteFile(f, ReadFile(f).substr(0, 100)); }, "has 100 bytes where the manifest says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallTwo();
        c.damage(data() / "AssetBundles/ui.ab");
        Boot();
        EXPECT_TRUE(log.Contains(LogType::Error, std::string("the downloaded bundle ui.ab ") + c.logged)) << log.Text();
        // Not a mix: the name table of v2 would point at bundles that are not there.
        EXPECT_FALSE(BundleLoader::Load(platform::AssetKind::Text, "Assets/UI/OnlyInTwo.txt", ""));
        ExpectPackagedThenUpgradesAgain();
    }
}

TEST_F(StartRepair, ABundleWithoutItsRowIsNeverOpened) {
    InstallTwo();
    Boot();
    // A downloaded file that the manifest does not list would open without a CRC check.
    WriteFile(data() / "AssetBundles/stray.ab", ReadFile(data() / "AssetBundles/ui.ab"));
    EXPECT_EQ(BundleDownloader::Instance()->LoadFromCach("stray.ab"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "does not list \"stray.ab\""));
    EXPECT_NE(BundleDownloader::Instance()->LoadFromCach("ui.ab"), nullptr);
}

TEST_F(StartRepair, AnUnchangedManifestIsNotWrittenAgain) {
    InstallTwo();
    struct stat before{}, after{};
    ASSERT_EQ(::stat((data() / "VersionInfo.txt").c_str(), &before), 0);
    Boot();
    Boot();
    ASSERT_EQ(::stat((data() / "VersionInfo.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "every write replaces the file";
    EXPECT_EQ(Label(), "two");
}

TEST_F(StartRepair, ADamagedSettingsFileIsSetAsideAndTheFirstRunRepeated) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"0 bytes", [](const fs::path& f) { WriteFile(f, ""); }},
        {"garbled", [](const fs::path& f) { WriteFile(f, "this is not a database, only some text" + std::string(4096, 'x')); }},
        {"a folder", [](const fs::path& f) { WriteFile(f / "inside.txt", "x"); }},
        {"a fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"a link to nothing", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone.sqlite", f); }},
        {"a link to a folder", [](const fs::path& f) {
             fs::create_directories(f.parent_path() / "elsewhere");
             fs::create_symlink(f.parent_path() / "elsewhere", f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        fs::create_directories(data());
        c.make(data() / "settings.sqlite");
        Boot();
        EXPECT_TRUE(log.Contains(LogType::Error, "settings.sqlite")) << log.Text();
        EXPECT_TRUE(fs::exists(fs::symlink_status(data() / "settings.sqlite.corrupt")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data() / "settings.sqlite"))) << "saved afresh";
        // The boot went on from the first-run state and saved it.
        EXPECT_EQ(platform::SettingsStore::GetString("RunGameFirstTime"), "OK");
        EXPECT_EQ(platform::SettingsStore::GetInt("OpenBGM"), 1);
        EXPECT_FALSE(platform::SettingsStore::database().hasUnsavedChanges());
        EXPECT_EQ(Label(), "one");
        boot.reset();
        Boot();
        EXPECT_EQ(platform::SettingsStore::GetString("RunGameFirstTime"), "OK") << "kept across starts";
    }
}

}  // namespace
}  // namespace tavimoor
