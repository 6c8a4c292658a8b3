// A content upgrade is all or nothing: a second upgrade (v2 to v3) killed at any step, or failing,
// leaves v2 or v3 whole for the next start, never a mix and never the packaged v1 by accident.
// The upgrades that get killed run in child processes; the parent only packs, serves and looks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "content/ResourceManager.h"
#include "content/UpgradeCommit.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::PlatformKind;

Source version(const std::string& label, int revision) {
    Source s = Source::Sample(1, label);
    s.files["build.json"] = R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24, "AllowUnsignedHotUpdate": true, )"
                            R"("Revision": )" + std::to_string(revision) + "}";
    s.files["Assets/UI/OnlyIn" + label + ".txt"] = label;
    // The shared bundle changes too, so that a mix of versions would show.
    s.files["Assets/Common/Version.txt"] = label;
    return s;
}

std::string text(const std::string& path) {
    try {
        auto asset = ResourceManager::LoadText(path);
        return asset ? asset->text() : "missing";
    } catch (const std::runtime_error&) {
        return "missing";
    }
}

// Runs `body` in a child process and answers how it ended: the exit status, or 128 + the signal.
int inChild(const std::function<int()>& body) { return InChild(body).status; }

// An upgrade of the content in `data` from the location at `url`; 0 when it completed.
int upgrade(const fs::path& content, const fs::path& data, const std::string& url) {
    LogCapture quiet;
    Booted boot(content, data, PlatformKind::Android, 1, url);
    if (!BundleVersion::Instance()->CheckVersion()) return 2;
    boot.UntilUpgradeEnds();
    return BundleVersion::IsUpgradeVersionError || BundleVersion::UpgradingVersion ? 3 : 0;
}

class SecondUpgrade : public ::testing::Test {
public:
    void SetUp() override {
        Source::Sample(1, "one").Pack(dir.path / "src1", dir.path / "v1");
        version("two", 1).Pack(dir.path / "src2", dir.path / "v2");
        version("three", 2).Pack(dir.path / "src3", dir.path / "v3");
        two = std::make_unique<Nginx>(dir.path / "v2/hotupdate");
        ASSERT_EQ(inChild([&] { return upgrade(v1(), installedTwo(), two->Url()); }), 0);
    }
    fs::path v1() const { return dir.path / "v1"; }
    fs::path installedTwo() const { return dir.path / "data2"; }

    // The state a start finds in `data`: "two" or "three" when whole, else what is wrong.
    std::string StartAndLook(const fs::path& data) {
        LogCapture log;
        Booted boot(v1(), data, PlatformKind::Android);
        const std::string label = text("Assets/UI/Label.txt");
        if (label != "two" && label != "three") return "label " + label;
        if (text("Assets/Common/Version.txt") != label) return "common.ab of another version";
        if (text("Assets/UI/OnlyIn" + label + ".txt") != label) return "the new asset is missing";
        const std::string other = label == "two" ? "three" : "two";
        if (text("Assets/UI/OnlyIn" + other + ".txt") != "missing") return "an asset of " + other;
        for (const auto& [name, v] : BundleVersion::bundleVersionDic)
            if (!BundleLoader::LoadBundle(std::string(name))) return "bundle " + std::string(name) + " does not open";
        if (BundleVersion::InstalledRevision != (label == "two" ? 1 : 2)) return "revision of the other version";
        for (const char* bad : {"CRC", "BundleVersion:", "UpgradeCommit:"})
            if (log.Contains(platform::LogType::Error, bad)) return "errors at start: " + log.Text();
        for (const char* leftover : {"AssetBundles.staging", "AssetBundles.commit", "VersionInfo.txt.partial"})
            if (fs::exists(data / leftover)) return std::string("left over: ") + leftover;
        for (const auto& e : fs::directory_iterator(data / "AssetBundles"))
            if (e.path().extension() == ".partial") return "left over: " + e.path().string();
        return label;
    }

    TempDir dir;
    std::unique_ptr<Nginx> two;
};

TEST_F(SecondUpgrade, AKillAtAnyStepLeavesTheOldOrTheNewVersionWhole) {
    Nginx three(dir.path / "v3/hotupdate");
    // The steps of one undisturbed upgrade, in order.
    const fs::path steps = dir.path / "steps.txt";
    const fs::path probe = dir.path / "probe";
    fs::copy(installedTwo(), probe, fs::copy_options::recursive);
    ASSERT_EQ(inChild([&] {
                  std::ofstream out(steps);
                  UpgradeCommit::StepHookForTesting = [&](std::string_view step) { out << step << "\n" << std::flush; };
                  return upgrade(v1(), probe, three.Url());
              }),
              0);
    std::vector<std::string> names;
    std::ifstream in(steps);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(names.front(), "downloading");
    EXPECT_EQ(names.back(), "committed");
    EXPECT_EQ(StartAndLook(probe), "three");

    std::set<std::string> seen;
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE("killed at " + names[k]);
        const fs::path data = dir.path / ("killed" + std::to_string(k));
        fs::copy(installedTwo(), data, fs::copy_options::recursive);
        const int ended = inChild([&] {
            size_t count = 0;
            UpgradeCommit::StepHookForTesting = [&](std::string_view) {
                if (count++ == k) ::raise(SIGKILL);
            };
            return upgrade(v1(), data, three.Url());
        });
        EXPECT_EQ(ended, 128 + SIGKILL);
        const std::string state = StartAndLook(data);
        // Before the commit record is written the old version stays, from then on the new one.
        const auto upTo = names.begin() + static_cast<long>(k) + 1;
        const bool committed = std::find(names.begin(), upTo, "recorded") != upTo;
        EXPECT_EQ(state, committed ? "three" : "two");
        seen.insert(state);
        // And the start after that is the same.
        EXPECT_EQ(StartAndLook(data), state);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"two", "three"}));
}

TEST_F(SecondUpgrade, AFailedSecondUpgradeKeepsTheFirstInUseAndForTheNextStart) {
    // ui.ab of v3 redirects to itself for ever.
    Nginx loop(dir.path / "v3/hotupdate",
               "location = /AssetBundles/1/Android/ui.ab { return 302 /AssetBundles/1/Android/ui.ab; }");
    const fs::path data = installedTwo();
    {
        LogCapture log;
        Booted boot(v1(), data, PlatformKind::Android, 1, loop.Url());
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot.UntilUpgradeEnds();
        EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
        EXPECT_TRUE(log.Contains(platform::LogType::Error, "Download of ui.ab failed")) << log.Text();
        EXPECT_EQ(text("Assets/UI/Label.txt"), "two") << "the running content is untouched";
        EXPECT_EQ(text("Assets/Common/Version.txt"), "two");
        EXPECT_FALSE(fs::exists(data / "AssetBundles.staging"));
    }
    EXPECT_EQ(StartAndLook(data), "two");
}

}  // namespace
}  // namespace tavimoor
