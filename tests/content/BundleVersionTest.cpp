// The bundle version manifest: its text format, the local and packaged copies, and how an upgrade
// changes it.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "base/FileHelper.h"
#include "content/BundleVersion.h"
#include "platform/io/BundleCache.h"
#include "platform/io/Checksums.h"
#include "platform/io/DataDirs.h"
#include "platform/world/GameObject.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;
using sVersion = BundleVersion::sVersion;

// 32 hex digits, the one length Hash128::Parse accepts.
const std::string kHash = "00112233445566778899aabbccddeeff";
// The header without the byte order mark: the reader takes a text with or without the mark, while
// the writer always puts it in front.
const std::string kHeaderLine = std::string(BundleVersion::kHeader) + "\n";

TEST(ManifestText, ReadsCellsAsTheFormatSays) {
    // The cells are name, hash, CRC, packaged flag and size. Number and flag cells may have spaces
    // around them, the flag ignores case, a sixth cell is ignored and a negative size is taken as
    // it stands. Blank lines and lines with fewer than five cells are passed over.
    const std::string text = "\xEF\xBB\xBF" + kHeaderLine +
                             "a.ab\t" + kHash + "\t 42 \tTrue\t100\n"
                             "four.ab\t" + kHash + "\t1\tfalse\n"  // four cells: skipped
                             "\n"
                             "six.ab\t" + kHash + "\t4294967295\t  FALSE \t-5\textra\n"
                             "last.ab\t" + kHash + "\t7\ttRuE\t9\r";  // CR at the end of the last cell
    const auto dic = BundleVersion::GetVersionInfo(text);
    ASSERT_EQ(dic.size(), 3u);
    // Iteration must follow the order of the text, because ToText writes the map back and a saved
    // manifest should keep its lines in place.
    std::vector<std::string> names;
    for (const auto& [name, v] : dic) names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.ab", "six.ab", "last.ab"})) << "the order of the text";
    EXPECT_EQ(dic.find("a.ab")->CRC, 42u);
    EXPECT_TRUE(dic.find("a.ab")->bLoadFromPackaged);
    EXPECT_EQ(dic.find("a.ab")->Hash.ToString(), kHash);
    // 4294967295 is the largest value of 32 bits; one more is refused in the next test.
    EXPECT_EQ(dic.find("six.ab")->CRC, 4294967295u);
    EXPECT_FALSE(dic.find("six.ab")->bLoadFromPackaged);
    EXPECT_EQ(dic.find("six.ab")->Size, -5);
    EXPECT_EQ(dic.find("last.ab")->Size, 9);
}

// A line with too few cells is skipped, but one with enough cells and a bad value fails the whole
// text. 4294967296 must not wrap round to 0, since a CRC of 0 makes a bundle open unchecked.
TEST(ManifestText, MalformedLinesThrow) {
    const std::vector<std::string> bad = {
        "x.ab\t" + kHash + "\tabc\tTrue\t1",          // CRC not a number
        "x.ab\t" + kHash + "\t4294967296\tTrue\t1",   // CRC beyond 32 bits
        "x.ab\t" + kHash + "\t-1\tTrue\t1",           // CRC negative
        "x.ab\t" + kHash + "\t1\tyes\t1",             // flag
        "x.ab\t" + kHash + "\t1\tTrue\t1.5",          // size
        "x.ab\tnothex\t1\tTrue\t1",                   // hash
        "x.ab\t" + kHash + "\t1\tTrue\t1\nx.ab\t" + kHash + "\t2\tTrue\t1",  // repeated name
    };
    for (const std::string& line : bad)
        EXPECT_THROW(BundleVersion::GetVersionInfo(kHeaderLine + line), ManifestFormatError) << line;
}

TEST(ManifestText, WriterRoundTripsOnEveryLineBreak) {
    BundleVersion::VersionDic dic;
    dic.insert("AssetBundles", {*Hash128::Parse(kHash), 1, true, 10});
    // The CRC is above the signed 32-bit limit of 2147483647 and the size is beyond 32 bits
    // altogether, so a narrower type on either way would change them.
    dic.insert("ui.ab", {Hash128{}, 4000000000u, false, 1234567890123});
    for (const char* eol : {"\n", "\r\n"}) {
        const std::string text = BundleVersion::ToText(dic, eol);
        EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF" + std::string(BundleVersion::kHeader) + eol));
        EXPECT_NE(text.find(std::string("ui.ab\t00000000000000000000000000000000\t4000000000\tFalse\t1234567890123") + eol),
                  std::string::npos);
        const auto back = BundleVersion::GetVersionInfo(text);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back.find("ui.ab")->Size, 1234567890123);
        EXPECT_EQ(back.find("AssetBundles")->Hash.ToString(), kHash);
    }
}

// No BundleVersion component has been created here, so Init has nothing to take its settings from
// and throws.
TEST(ManifestStart, NeedsTheBundleVersionOfTheRunWhoseBuildKnowsThePackagedRevision) {
    EXPECT_THROW(BundleVersion::Init(), std::logic_error);
}

// Gives each test its own content and data directories and a world holding the BundleVersion
// component that Init requires. The packaged manifest is left out until a test writes one.
class LocalManifest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::WorldOptions o;
        o.fixedDeltaTime = 0.02;
        o.contentPath = content.path;
        o.writablePath = data.path;
        world = std::make_unique<platform::World>(o);
        fs::create_directories(content.path / "data");
        platform::GameObject::Create("BundleVersion")
            ->AddComponent<BundleVersion>(std::make_shared<hotupdate::Location>(), hotupdate::ManifestChecks{});
        // The map is static and outlives a test, so it is emptied both before and after; leftover
        // entries would make HasBundleVersion true.
        BundleVersion::bundleVersionDic.clear();
    }
    void TearDown() override { BundleVersion::bundleVersionDic.clear(); }
    void PackagedManifest(const std::string& text) {
        // The archive begins at the first byte of the file, with no prefix before it.
        WriteFile(content.path / "data" / "versioninfo.ab", tools::BuildZip({{"Assets/VersionInfo.txt", text}}));
    }
    TempDir content, data;
    std::unique_ptr<platform::World> world;
    LogCapture log;
};

TEST_F(LocalManifest, FirstStartCopiesThePackagedManifestThenReadsTheLocalOne) {
    PackagedManifest(kHeaderLine + "AssetBundles\t" + kHash + "\t5\tTrue\t10\nui.ab\t" + kHash + "\t6\tTrue\t20\n");
    BundleVersion::Init();
    EXPECT_TRUE(log.Contains("GetVersionInfo streamingAssetsPath"));
    const fs::path local = data.path / "VersionInfo.txt";
    // The packaged text has no byte order mark but the saved one does: the local file is written
    // from the parsed map, not copied byte for byte.
    const std::string saved = ReadFile(local);
    EXPECT_EQ(saved, "\xEF\xBB\xBF" + kHeaderLine + "AssetBundles\t" + kHash + "\t5\tTrue\t10\nui.ab\t" + kHash + "\t6\tTrue\t20\n");
    EXPECT_EQ(BundleVersion::GetBundleCRC("ui.ab"), 6u);
    EXPECT_TRUE(BundleVersion::IsPackagedData("ui.ab"));
    // The main CRC is that of the entry named "AssetBundles", here 5.
    EXPECT_EQ(BundleVersion::GetMainCRC(), 5u);

    // With the packaged copy gone, the second Init can succeed only by reading the local file.
    fs::remove(content.path / "data" / "versioninfo.ab");
    BundleVersion::Init();
    EXPECT_TRUE(log.Contains("GetVersionInfo persistentDataPath:" + local.string()));
    EXPECT_EQ(ReadFile(local), saved);
}

// An unknown bundle gets CRC 0, which means no check when it is opened, and an empty hash.
// GetMainCRC throws instead, so a manifest without its main entry cannot pass for one with an
// unchecked bundle.
TEST_F(LocalManifest, MissingEntriesAnswerDefaults) {
    EXPECT_FALSE(BundleVersion::HasBundleVersion());
    EXPECT_EQ(BundleVersion::GetBundleCRC("x"), 0u);
    EXPECT_EQ(BundleVersion::GetBundleHash("x"), Hash128{});
    EXPECT_FALSE(BundleVersion::IsPackagedData("x"));
    EXPECT_THROW(BundleVersion::GetMainCRC(), std::runtime_error);
}

// Init goes on to save even when it found nothing. The save refuses an empty map, so no empty file
// is left behind for the next start to read as the local manifest.
TEST_F(LocalManifest, NoManifestAnywhereLeavesTheMapEmptyAndNoFile) {
    BundleVersion::Init();
    EXPECT_FALSE(BundleVersion::HasBundleVersion());
    EXPECT_FALSE(fs::exists(data.path / "VersionInfo.txt"));
    EXPECT_TRUE(log.Contains("BundleVersion.SaveVersionInfo bundleVersionDic is empty!"));
}

TEST_F(LocalManifest, SavingAnEmptyMapLeavesTheFileAlone) {
    WriteFile(data.path / "VersionInfo.txt", "old");
    BundleVersion::SaveVersionInfo();
    EXPECT_EQ(ReadFile(data.path / "VersionInfo.txt"), "old");
}

TEST_F(LocalManifest, WindowsLineBreaksReadBackWithTheSameSizes) {
    platform::Device::SetPlatformKind(platform::PlatformKind::WindowsPlayer);
    BundleVersion::bundleVersionDic.insert("AssetBundles", {Hash128{}, 1, true, 77});
    BundleVersion::SaveVersionInfo();
    // The size is the last cell, so the carriage return comes directly after it; Init must read 77
    // from it all the same.
    EXPECT_NE(ReadFile(data.path / "VersionInfo.txt").find("\t77\r\n"), std::string::npos);
    BundleVersion::Init();
    EXPECT_EQ(BundleVersion::bundleVersionDic.find("AssetBundles")->Size, 77);
    // The platform kind belongs to the whole process, so it is put back for the tests that follow.
    platform::Device::SetPlatformKind(platform::PlatformKind::Android);
}

// Only the file goes; the entries in memory stay usable for the rest of the run. A second call
// with no file there does nothing.
TEST_F(LocalManifest, DeleteVersionInfoKeepsTheMap) {
    BundleVersion::bundleVersionDic.insert("AssetBundles", {Hash128{}, 1, true, 1});
    BundleVersion::SaveVersionInfo();
    BundleVersion::DeleteVersionInfo();
    EXPECT_FALSE(fs::exists(data.path / "VersionInfo.txt"));
    EXPECT_TRUE(BundleVersion::HasBundleVersion());
    BundleVersion::DeleteVersionInfo();  // nothing left to delete
}

TEST_F(LocalManifest, UpgradeCompleteTakesTheRemoteHashesAndCrcs) {
    const Hash128 oldHash = *Hash128::Parse(kHash);
    const Hash128 newHash = platform::ContentHash("new");
    // A reference to the static map itself, so the checks below see what the upgrade did to it.
    auto& local = BundleVersion::bundleVersionDic;
    local.insert("AssetBundles", {oldHash, 1, true, 10});
    local.insert("changed.ab", {oldHash, 2, true, 20});
    local.insert("same.ab", {oldHash, 3, true, 30});
    local.insert("localonly.ab", {oldHash, 4, true, 40});
    // Cached under the old hash, to see later which of the two entries the upgrade drops.
    platform::BundleCache::Add("changed.ab", oldHash.ToString());
    platform::BundleCache::Add("AssetBundles", oldHash.ToString());

    BundleVersion::VersionDic server;
    server.insert("AssetBundles", {newHash, 11, false, 111});
    server.insert("changed.ab", {newHash, 12, false, 222});
    // Another hash but the same CRC, 3: the CRC alone decides whether an entry is replaced, so
    // this one must keep its old hash, flag and size.
    server.insert("same.ab", {newHash, 3, false, 333});
    server.insert("new.ab", {newHash, 14, false, 444});
    // Nothing staged: the upgrade cannot be committed and the manifest stays as it was.
    BundleVersion::UpgradingVersion = true;
    // The staged files are checked before anything is changed, so a failure leaves the map as it
    // was and writes no manifest.
    BundleVersion::UpgradeVersionComplete(server);
    EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "the bundle AssetBundles is not staged"));
    EXPECT_EQ(local.find("changed.ab")->CRC, 2u);
    EXPECT_FALSE(fs::exists(data.path / "VersionInfo.txt"));

    // Each file holds its own name, which lets the check below recognise it after the move.
    // same.ab needs no staged file, because its entry does not change.
    for (const char* name : {"AssetBundles", "changed.ab", "new.ab"}) WriteFile(data.path / "AssetBundles.staging" / name, name);
    // The failed attempt left this flag set. It is cleared by hand so that the check after the
    // second attempt shows that attempt's own result.
    BundleVersion::IsUpgradeVersionError = false;
    BundleVersion::UpgradingVersion = true;
    BundleVersion::UpgradeVersionComplete(server);

    EXPECT_FALSE(BundleVersion::UpgradingVersion);
    EXPECT_TRUE(log.Contains("UpgradeVersionComplete"));
    const auto expectEntry = [&](const char* name, const Hash128& hash, uint32_t crc, bool packaged, int64_t size) {
        const sVersion* v = local.find(name);
        // An ASSERT in a lambda leaves only the lambda, so a missing entry is reported without
        // following the null pointer, and the other entries are still checked.
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->Hash, hash) << name;
        EXPECT_EQ(v->CRC, crc) << name;
        EXPECT_EQ(v->bLoadFromPackaged, packaged) << name;
        EXPECT_EQ(v->Size, size) << name;
    };
    // Replaced and new entries take the remote size: what the next start checks the files against.
    expectEntry("AssetBundles", newHash, 11, false, 111);
    expectEntry("changed.ab", newHash, 12, false, 222);
    expectEntry("same.ab", oldHash, 3, true, 30);          // same CRC: untouched
    expectEntry("localonly.ab", oldHash, 4, true, 40);     // not listed remotely: untouched
    expectEntry("new.ab", newHash, 14, false, 444);
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
    EXPECT_EQ(ReadFile(data.path / "AssetBundles/changed.ab"), "changed.ab") << "moved into the download directory";
    EXPECT_FALSE(fs::exists(data.path / "AssetBundles.staging"));
    EXPECT_FALSE(fs::exists(data.path / "AssetBundles.commit"));
    EXPECT_FALSE(platform::BundleCache::Contains("changed.ab", oldHash.ToString()));
    EXPECT_TRUE(platform::BundleCache::Contains("AssetBundles", oldHash.ToString())) << "the manifest bundle is not dropped";
    // The upgrade also saved the map: the four local entries plus new.ab make five.
    EXPECT_EQ(BundleVersion::GetVersionInfo(ReadFile(data.path / "VersionInfo.txt")).size(), 5u);
}

// This path only switches the two flags and logs; the entry keeps its CRC of 1, so the run goes on
// with the version it had.
TEST_F(LocalManifest, UpgradeErrorSetsTheFlagsAndKeepsTheManifest) {
    BundleVersion::bundleVersionDic.insert("AssetBundles", {Hash128{}, 1, true, 1});
    BundleVersion::UpgradingVersion = true;
    BundleVersion::UpgradeVersionError();
    EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
    EXPECT_FALSE(BundleVersion::UpgradingVersion);
    EXPECT_TRUE(log.Contains("UpgradeVersionFailed"));
    EXPECT_EQ(BundleVersion::GetBundleCRC("AssetBundles"), 1u);
    // The flag is static and the fixture does not reset it, so it is cleared here for later tests.
    BundleVersion::IsUpgradeVersionError = false;
}

}  // namespace
}  // namespace tavimoor
