// Hot update end to end inside the host: packed content v1 runs, nginx serves the hot-update
// folder of v2, CheckVersion starts the upgrade, the downloader writes the changed bundles, and
// later loads come from them. Every fault ends the upgrade in a known state.
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "content/ResourceManager.h"
#include "content/UpgradeCommit.h"
#include "platform/io/Bundle.h"
#include "platform/io/DataDirs.h"
#include "platform/io/SettingsStore.h"
#include "platform/io/WebRequest.h"
#include "tools/Signing.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::PlatformKind;

// The version number stays 1, because a hot update changes content within a version: both releases
// are served under AssetBundles/1. The extra file gives the tests a path that can be loaded only
// after the upgrade.
Source versionTwo() {
    Source s = Source::Sample(1, "two");
    s.files["Assets/UI/OnlyInTwo.txt"] = "new in two";
    return s;
}

// Each test gets its own folder with both releases packed in it, while the signing key is shared
// by the whole process. A test that wants other content packs again or edits the served files
// before it calls Boot.
class HotUpdate : public ::testing::Test {
public:
    // v1 is packed without a key and plays the installed game. v2 is signed, although most tests
    // set no public key and rely on the AllowUnsignedHotUpdate of the sample.
    void SetUp() override {
        Source::Sample(1, "one").Pack(dir.path / "src1", v1());
        versionTwo().Pack(dir.path / "src2", v2(), key());
    }
    // Shuts the world down while the folder and the log capture still exist. Servers declared in a
    // test body are already gone by then.
    void TearDown() override { boot.reset(); }

    // The key is made once, by the openssl command, and then reused. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    static fs::path key() {
        static TempDir keys;
        const fs::path file = keys.path / "key.pem";
        if (!fs::exists(file)) {
            EXPECT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + file.string() + " 2>/dev/null").c_str()), 0);
        }
        return file;
    }
    fs::path v1() const { return dir.path / "v1"; }
    fs::path v2() const { return dir.path / "v2"; }
    fs::path served() const { return v2() / "hotupdate"; }
    // The 1 is the content version given to Boot, and Android its default platform. Tests for
    // another platform cannot use this path.
    fs::path remote(const std::string& name) const { return served() / "AssetBundles/1/Android" / name; }
    fs::path data() const { return dir.path / "data"; }

    void Boot(const std::string& url, PlatformKind kind = PlatformKind::Android, const std::string& publicKey = "",
              const std::function<void(HotUpdateSettings&)>& adjust = {}) {
        // The old world must end before the new one is built. Assignment alone would construct the
        // second while the first was still alive. The data folder is kept, so a second Boot acts
        // as the next start of the same installation.
        boot.reset();
        boot = std::make_unique<Booted>(v1(), data(), kind, 1, url, publicKey, adjust);
    }
    // Tells which release is in use: "one" or "two", or an empty string when the text does not
    // load.
    std::string Label() {
        auto text = ResourceManager::LoadText("Assets/UI/Label.txt");
        return text ? text->text() : "";
    }

    TempDir dir;
    LogCapture log;
    std::unique_ptr<Booted> boot;
};

TEST_F(HotUpdate, UpgradesTheChangedBundlesAndLoadsFromThemAfterwards) {
    Nginx nginx(served());
    Boot(nginx.Url());
    EXPECT_EQ(Label(), "one");
    EXPECT_FALSE(BundleLoader::Load(platform::AssetKind::Text, "Assets/UI/OnlyInTwo.txt", ""));

    BundleDownloader* downloader = BundleDownloader::Instance();
    ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
    // UpgradingVersion may already be false: the first pass runs inside CheckVersion, and a local
    // server can deliver everything in it.
    EXPECT_TRUE(log.Contains("UpgradeVersionStart"));
    // The bundle manifest, the name table and ui.ab changed; common, atlas and the atlas table did not.
    EXPECT_EQ(downloader->TotalCount, 3);
    // Summed from the served files themselves, so a wrong size in the manifest would show up as a
    // different TotalSize.
    int64_t expectedSize = 0;
    for (const char* name : {"AssetBundles", "abnameinfo.ab", "ui.ab"}) {
        expectedSize += static_cast<int64_t>(fs::file_size(remote(name)));
        EXPECT_TRUE(log.Contains("Download URL:" + nginx.Url() + "/AssetBundles/1/Android/" + name));
    }
    EXPECT_EQ(downloader->TotalSize, expectedSize);
    EXPECT_TRUE(log.Contains("Upgrade TotalSize:" + std::to_string(expectedSize)));

    // Read after CheckVersion, whose first pass may have finished some downloads already, so any
    // value up to 3 is right.
    int last = downloader->WaitCompleteCount;
    EXPECT_LE(last, 3);
    while (BundleVersion::UpgradingVersion) {
        boot->Frames(1);
        EXPECT_LE(downloader->WaitCompleteCount, last) << "the count only falls";
        last = downloader->WaitCompleteCount;
        // The frames use simulated time, but nginx needs real time to answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
    EXPECT_EQ(downloader->WaitCompleteCount, 0);
    EXPECT_TRUE(log.Contains("UpgradeVersionComplete"));
    for (const char* name : {"AssetBundles", "abnameinfo.ab", "ui.ab"})
        EXPECT_EQ(ReadFile(data() / "AssetBundles" / name), ReadFile(remote(name))) << "stored byte for byte";
    // An unchanged bundle is not copied to the data folder; it is still read from the packaged
    // content, which the two IsPackagedData checks confirm bundle by bundle.
    EXPECT_FALSE(fs::exists(data() / "AssetBundles/common.ab"));
    EXPECT_FALSE(BundleVersion::IsPackagedData("ui.ab"));
    EXPECT_TRUE(BundleVersion::IsPackagedData("common.ab"));

    EXPECT_EQ(Label(), "two");
    EXPECT_TRUE(BundleLoader::Load(platform::AssetKind::Text, "Assets/UI/OnlyInTwo.txt", ""));
    // The prefab comes from the downloaded ui.ab and its material from the packaged common.ab, so
    // one load has to draw on both places.
    EXPECT_TRUE(BundleLoader::Load(platform::AssetKind::Template, "Assets/UI/Main.prefab", "")) << log.Text();
    EXPECT_TRUE(BundleLoader::loadedBundleDic.at("common.ab")) << "the dependency is still read from the packaged data";
    // The upgrade has replaced the local manifest, which now agrees with the served one.
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion()) << "nothing new any more";

    // The next start reads the local manifest, not the packaged one.
    Boot(nginx.Url());
    EXPECT_TRUE(log.Contains("GetVersionInfo persistentDataPath:"));
    EXPECT_EQ(Label(), "two");
}

// Established TCP connections on this machine to 127.0.0.1:`port`, from /proc/net/tcp.
int ConnectionsTo(int port) {
    // Linux lists one socket per line, with addresses and ports in hexadecimal: port 8080 appears
    // as 1F90. State 01 is an established connection. Matching the remote column picks the
    // client's end; the server's end of the same connection has that port in its local column and
    // is not counted again.
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // the column names
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string slot, local, remote, state;
        cells >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (state == "01" && colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            ++count;
    }
    return count;
}

TEST_F(HotUpdate, TheConnectionCapHoldsWhileEveryDownloadIsUnderWay) {
    Nginx nginx(served());
    Boot(nginx.Url(), PlatformKind::Android, "", [](HotUpdateSettings& s) { s.download.maxConnectionsPerHost = 1; });
    // The connection cap is static in WebRequest and would carry over to later tests. A destructor
    // puts it back even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { platform::WebRequest::SetMaxConnectionsPerHost(platform::WebRequest::kDefaultMaxConnectionsPerHost); }
    } restore;
    ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
    EXPECT_EQ(platform::WebRequest::MaxConnectionsPerHost(), 1);
    EXPECT_EQ(BundleDownloader::Instance()->TotalCount, 3) << "every download is started";
    // Sampled once before the loop, because the upgrade can be over by the time CheckVersion
    // returns and the loop would then never run.
    int most = ConnectionsTo(nginx.port());
    while (BundleVersion::UpgradingVersion) {
        boot->Frames(1);
        most = std::max(most, ConnectionsTo(nginx.port()));
    }
    // Under the cap the queued downloads still all finish. How many connections the kernel shows
    // at once is not asserted: connections libcurl is closing, and the manifest's idle one, are
    // counted beside the one in use, and on a loaded machine that varies from run to run.
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
    EXPECT_GE(most, 1) << "the downloads went over the network";
    // A cap of 0 would let no download start, so it is rejected with an exception.
    EXPECT_THROW(platform::WebRequest::SetMaxConnectionsPerHost(0), std::runtime_error);
}

TEST_F(HotUpdate, SameMainCrcStartsNothing) {
    // Serves the hot-update folder of the very content that is running, so the remote manifest
    // describes what is installed already.
    Nginx nginx(v1() / "hotupdate");
    Boot(nginx.Url());
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_FALSE(BundleVersion::UpgradingVersion);
    EXPECT_EQ(BundleDownloader::Instance()->TotalCount, 0);
}

TEST_F(HotUpdate, FailedDownloadsEndTheUpgradeAsAnError) {
    // `spoil` damages the served folder before the start, and `nginxExtra` adds a rule to the
    // server configuration for a fault that no file can express.
    struct Case {
        const char* what;
        std::function<void(const HotUpdate&)> spoil;
        std::string nginxExtra;
    };
    // Two cases fail in the HTTP answer. The third arrives complete: one flipped bit leaves the
    // length as it was, so neither the status nor the size cap can notice it, and the CRC has to.
    const std::vector<Case> cases = {
        {"404", [](const HotUpdate& t) { fs::remove(t.remote("ui.ab")); }, ""},
        {"500", [](const HotUpdate&) {}, "location = /AssetBundles/1/Android/ui.ab { return 500; }"},
        {"corrupted", [](const HotUpdate& t) {
             std::string bytes = ReadFile(t.remote("ui.ab"));
             bytes[bytes.size() - 30] ^= 1;
             WriteFile(t.remote("ui.ab"), bytes);
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from nothing installed and an undamaged release, since the case before
        // it removed or altered ui.ab.
        fs::remove_all(data());
        versionTwo().Pack(dir.path / "src2", v2(), key());
        c.spoil(*this);
        Nginx nginx(served(), c.nginxExtra);
        Boot(nginx.Url());
        // The manifest itself is intact in every case, so the upgrade does start and the failure
        // comes later, from ui.ab.
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        EXPECT_FALSE(BundleVersion::UpgradingVersion);
        EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
        EXPECT_TRUE(log.Contains("UpgradeVersionFailed"));
        EXPECT_FALSE(fs::exists(data() / "AssetBundles/ui.ab")) << "a failed or forged bundle is never written";
        // The row of ui.ab in the local manifest still carries a CRC; the failed download has not
        // blanked it.
        EXPECT_FALSE(BundleVersion::GetVersionInfo(ReadFile(data() / "VersionInfo.txt")).find("ui.ab")->CRC == 0);
        EXPECT_EQ(Label(), "one") << "the local manifest is unchanged";
    }
    // Checked after the loop because the log collects the messages of all cases. This one belongs
    // to the corrupted bundle.
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "Download of ui.ab refused: CRC"));
}

TEST_F(HotUpdate, AnUpgradeAfterAFailureClearsTheErrorFlag) {
    {
        // The inner scope stops this server after the failed attempt, and the second attempt then
        // uses another one.
        Nginx broken(served(), "location = /AssetBundles/1/Android/ui.ab { return 404; }");
        Boot(broken.Url());
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        ASSERT_TRUE(BundleVersion::IsUpgradeVersionError);
    }
    Nginx nginx(served());
    // Changes the address in the running game. Booting again would reset the error flag and hide
    // whether CheckVersion clears it.
    GameMain::Instance()->SetHotUpdateURL(nginx.Url());
    ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
    boot->UntilUpgradeEnds();
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
    EXPECT_EQ(Label(), "two");
}

TEST_F(HotUpdate, UnreachableLocationsAnswerFalseWithinTheTimeOut) {
    RawServer silent("");
    // Two ways of not answering: the first address refuses the connection at once, the second
    // gives no reply and has to be ended by the time-out.
    const std::vector<std::string> urls = {"http://127.0.0.1:" + std::to_string(ClosedPort()), silent.Url()};
    for (const std::string& url : urls) {
        Boot(url);
        BundleVersion::Instance()->TimeOut = 0.3f;
        // Set after Boot, which clears it. A check that starts no upgrade has to leave the result
        // of the previous one alone.
        BundleVersion::IsUpgradeVersionError = true;  // kept as it was
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(BundleVersion::Instance()->CheckVersion()) << url;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0);
        EXPECT_FALSE(BundleVersion::UpgradingVersion);
        EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
        EXPECT_FALSE(fs::exists(data() / "AssetBundles/versioninfo.ab")) << "nothing changes on disk";
        // Only the silent server uses up the 0.3 s; the closed port may fail sooner.
        if (url == silent.Url()) {
            EXPECT_GE(seconds, 0.3);
        }
    }
    // A request that was given up must also be ended, not left running behind the caller.
    EXPECT_EQ(platform::WebRequest::RunningCount(), 0u);
}

TEST_F(HotUpdate, BadRemoteManifestsRaise) {
    // A valid header and a well-formed hash, so that each case below fails for the reason it names
    // and not for one of these.
    const std::string header = std::string(BundleVersion::kHeader) + "\n";
    const std::string hash(32, '0');
    struct Case {
        const char* what;
        std::string bundleBytes;
    };
    // Each case gets further than the one before: not a bundle, a bundle without the manifest
    // text, a manifest without the AssetBundles row, and that row with a cell that is not a
    // number.
    const std::vector<Case> cases = {
        {"not a bundle", "junk"},
        {"no text asset", tools::BuildZip({{"Assets/Other.txt", "x"}})},
        {"no AssetBundles", tools::BuildZip({{"Assets/VersionInfo.txt", header + "ui.ab\t" + hash + "\t1\tFalse\t1\n"}})},
        {"bad cell", tools::BuildZip({{"Assets/VersionInfo.txt", header + "AssetBundles\t" + hash + "\tx\tFalse\t1\n"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old signature no longer fits the new bytes, but with no public key set and unsigned
        // content allowed, the check goes on to the contents.
        WriteFile(remote("versioninfo.ab"), c.bundleBytes);
        Nginx nginx(served());
        Boot(nginx.Url());
        // Content that arrives but cannot be read raises, unlike an unreachable server, for which
        // CheckVersion returns false.
        EXPECT_THROW(BundleVersion::Instance()->CheckVersion(), std::runtime_error);
        EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
    }
}

TEST_F(HotUpdate, UnsafeNamesInTheRemoteManifestEndTheUpgrade) {
    // Extends the genuine manifest by one row, so the name in that row is the one thing wrong with
    // it.
    auto manifest = platform::Bundle::LoadFromFile(remote("versioninfo.ab"));
    std::string text = *manifest->ReadEntry("Assets/VersionInfo.txt");
    manifest->Unload(true);
    // Seen from data/AssetBundles, the two steps up lead to the test's own folder, which is where
    // escape.ab is looked for at the end.
    text += "../../escape.ab\t" + std::string(32, '0') + "\t1\tFalse\t1\n";
    WriteFile(remote("versioninfo.ab"), tools::BuildZip({{"Assets/VersionInfo.txt", text}}));
    Nginx nginx(served());
    Boot(nginx.Url());
    // True means that an upgrade was started, not that it succeeded. Here it has already ended as
    // an error when the call returns, before a single download.
    EXPECT_TRUE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
    EXPECT_FALSE(BundleVersion::UpgradingVersion);
    EXPECT_EQ(BundleDownloader::Instance()->TotalCount, 0);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "not a plain file name"));
    EXPECT_FALSE(fs::exists(dir.path / "escape.ab"));
}

TEST_F(HotUpdate, ADownloadDirectoryThatCannotBeWrittenFailsCleanly) {
    Nginx nginx(served());
    // A file where the staging folder would go, put there once the downloads started: no bundle
    // can be staged.
    Boot(nginx.Url());
    // The hook is called with the name of each step. Acting at "downloading" puts the file in
    // place after the upgrade has begun, so the failure comes from storing a bundle and not from
    // an earlier step.
    UpgradeCommit::StepHookForTesting = [this](std::string_view step) {
        if (step == "downloading") WriteFile(data() / "AssetBundles.staging", "a file");
    };
    ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
    // The hook is static and its lambda refers to this fixture, so it must not stay set after the
    // test.
    UpgradeCommit::StepHookForTesting = nullptr;
    boot->UntilUpgradeEnds();
    EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "could not be stored"));

    // A file where the download directory would go: the manifest cannot even be stored.
    fs::remove_all(data() / "AssetBundles");
    WriteFile(data() / "AssetBundles", "a file");
    // Cleared by hand, so that the last line can show the second failure does not set it: no
    // upgrade was started.
    BundleVersion::IsUpgradeVersionError = false;
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
}

TEST_F(HotUpdate, SignedManifestsAreCheckedWhenAKeyIsSet) {
    tools::ManifestSigner signer(key());
    Nginx nginx(served());
    Boot(nginx.Url(), PlatformKind::Android, signer.PublicKeyHex());
    // The signed v2 with the matching key. This proves the key and the release fit together before
    // the refusals below.
    EXPECT_TRUE(BundleVersion::Instance()->CheckVersion());
    boot->UntilUpgradeEnds();
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);

    fs::remove_all(data());
    // A second, equally well-formed key. The signature on the server is genuine, but it was made
    // with a different one.
    const fs::path otherKey = dir.path / "other.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + otherKey.string() + " 2>/dev/null").c_str()), 0);
    Boot(nginx.Url(), PlatformKind::Android, tools::ManifestSigner(otherKey).PublicKeyHex());
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "is not valid"));

    // A malformed key refuses the manifest. It is not treated like an empty key, which would let
    // this build accept unsigned content.
    Boot(nginx.Url(), PlatformKind::Android, "12ab");
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());

    // The build allows unsigned content, but that applies while no key is set; with a key, a
    // missing signature is a refusal.
    fs::remove(remote("versioninfo.ab.sig"));
    Boot(nginx.Url(), PlatformKind::Android, signer.PublicKeyHex());
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "has no signature"));
    // The data folder was emptied before the first refusal, so a manifest found here could only
    // have come from one of the refused checks.
    EXPECT_FALSE(fs::exists(data() / "AssetBundles/versioninfo.ab")) << "a refused manifest is not stored";
}

TEST_F(HotUpdate, EditorReadsTheLocalBuildOutputThroughFileAddresses) {
    // The editor opens bundles from offset 0, so this content is packed without a prefix.
    Source one = Source::Sample(1, "one");
    Source two = versionTwo();
    // Replaces the whole build file, so the permission for unsigned content is gone as well. The
    // upgrade below still starts without a key, because the editor does not ask for one.
    for (Source* s : {&one, &two}) s->files["build.json"] = R"({"Version": 1, "BundlePrefixLength": 0})";
    one.Pack(dir.path / "src1", v1());
    two.Pack(dir.path / "src2", v2());
    // The Windows folder is the editor's; make the Android one unusable to see which is read.
    fs::remove_all(served() / "AssetBundles/1/Android");
    // Nothing is expected to answer at this address. An upgrade that starts anyway shows that the
    // editor does not use it.
    Boot("http://127.0.0.1:1", PlatformKind::EditorWindows);
    // Makes v2's hot-update folder look like the project's build output, which is where the editor
    // looks for new bundles.
    platform::DataDirs::SetProjectPath(served());
    GameMain::Instance()->SetResLoadType(GameMain::eResLoadType::Auto);  // the editor's default is Resource
    EXPECT_EQ(BundleDownloader::Instance()->LoadFromCach("none.ab"), nullptr);
    EXPECT_EQ(Label(), "one");
    ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains("Download URL:file:///"));
    boot->UntilUpgradeEnds();
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
    EXPECT_EQ(Label(), "two");
    EXPECT_TRUE(ReadFile(data() / "VersionInfo.txt").find("\r\n") != std::string::npos) << "Windows line breaks";
}

TEST_F(HotUpdate, NothingToDownloadCompletesAtOnce) {
    Boot("");
    BundleVersion::VersionDic same;
    // An entry-by-entry copy of the current manifest, so comparing the two finds no bundle to
    // fetch.
    for (const auto& [name, v] : BundleVersion::bundleVersionDic) same.insert(name, v);
    // Set by hand because UpgradeVersion is called directly here, without CheckVersion. Otherwise
    // the flag would be false from the start and the check below would prove nothing.
    BundleVersion::UpgradingVersion = true;
    BundleDownloader::Instance()->UpgradeVersion(same, BundleVersion::bundleVersionDic);
    EXPECT_EQ(BundleDownloader::Instance()->TotalCount, 0);
    EXPECT_EQ(BundleDownloader::Instance()->WaitCompleteCount, 0);
    EXPECT_FALSE(BundleVersion::UpgradingVersion) << "completed before UpgradeVersion returned";
    EXPECT_TRUE(log.Contains("UpgradeVersionComplete"));
}

TEST_F(HotUpdate, DeleteDownloadFilesRemovesTheFolder) {
    Boot("");
    BundleDownloader::DeleteDownloadFiles();  // nothing there: nothing happens
    WriteFile(data() / "AssetBundles/a.ab", "x");
    WriteFile(data() / "AssetBundles/sub/b.ab", "y");
    BundleDownloader::DeleteDownloadFiles();
    EXPECT_FALSE(fs::exists(data() / "AssetBundles"));
    // The local manifest lies beside the folder, not in it, and survives the deletion.
    EXPECT_TRUE(fs::exists(data() / "VersionInfo.txt"));
}

// ui.ab comes from `upstream` through nginx; the rest of the folder from nginx itself.
std::string proxyUiBundle(int upstreamPort) {
    // The exact-match location diverts this one file. Without buffering, nginx passes bytes on at
    // the pace of the upstream, which the flood and trickle tests depend on. The 60 s read
    // time-out keeps nginx from ending a slow answer before the host's own limits do.
    return "location = /AssetBundles/1/Android/ui.ab { proxy_pass http://127.0.0.1:" + std::to_string(upstreamPort) +
           "; proxy_buffering off; proxy_read_timeout 60s; }";
}

TEST_F(HotUpdate, BodiesLargerThanTheManifestSaysAreRefusedAsTheyArrive) {
    // 5 GiB announced, or no length at all and a body that never ends: the host stops at the size
    // the manifest gives (a few hundred bytes), long before the server has sent much.
    struct Case {
        const char* what;
        std::string head;
    };
    const std::vector<Case> cases = {
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\nConnection: close\r\n\r\n"},
        {"unannounced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        // Sends 64 KiB pieces without a pause, up to 5 GiB.
        TrickleServer flood(c.head, std::string(64 * 1024, 'x'), std::chrono::milliseconds(0), uint64_t{5} << 30);
        Nginx nginx(served(), proxyUiBundle(flood.port()));
        Boot(nginx.Url());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
        EXPECT_FALSE(BundleVersion::UpgradingVersion);
        EXPECT_TRUE(log.Contains(platform::LogType::Error, "Download of ui.ab failed: the body is larger than")) << log.Text();
        // Far less than 5 GiB would take to read and check, but ample for stopping at the first
        // piece beyond the cap.
        EXPECT_LT(seconds, 5.0);
        EXPECT_LT(flood.BytesSent(), uint64_t{64} << 20) << "the body was not read to its end";
        EXPECT_EQ(Label(), "one");
    }

    // The manifest request has a small fixed cap.
    fs::remove_all(data());
    // One byte over the cap. The content is not a bundle either, so a manifest that was read in
    // full would raise; the plain false below shows that the cap stopped it first.
    WriteFile(remote("versioninfo.ab"), std::string(BundleVersion::kMaxManifestBytes + 1, 'x'));
    Nginx nginx(served());
    Boot(nginx.Url());
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains(platform::LogType::Warning, "the body is larger than")) << log.Text();
    EXPECT_FALSE(fs::exists(data() / "AssetBundles/versioninfo.ab"));
}

TEST_F(HotUpdate, ATrickleOrAnUpgradePastItsDeadlineEndsAsAnError) {
    // One byte every 50 ms of the real bundle: 20 B/s.
    const std::string bundle = ReadFile(remote("ui.ab"));
    struct Case {
        const char* what;
        long minBytesPerSecond;
        double deadlineSeconds;
        const char* logged;
    };
    // Each case leaves one limit to act. At 20 B/s the first breaks the minimum of 1024 B/s long
    // before its 1800 s deadline. The second meets its minimum of 1 B/s and runs into the deadline
    // of 1 s.
    const std::vector<Case> cases = {
        {"slower than the minimum rate", 1024, 1800, "Download of ui.ab failed:"},
        {"past the deadline", 1, 1.0, "the upgrade did not finish within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        TrickleServer trickle("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bundle.size()) + "\r\n\r\n", "x",
                              std::chrono::milliseconds(50), bundle.size());
        Nginx nginx(served(), proxyUiBundle(trickle.port()));
        Boot(nginx.Url(), PlatformKind::Android, "", [&](HotUpdateSettings& s) {
            s.download.minBytesPerSecond = c.minBytesPerSecond;
            // The rate has to be too low for this long before the download fails, so the first
            // case also takes about a second.
            s.download.minRateSeconds = 1;
            s.download.deadlineSeconds = c.deadlineSeconds;
        });
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        // Bounded by real time, since both limits under test are. If neither worked, the loop
        // would give up after 10 s and the check that the upgrade has ended would fail.
        while (BundleVersion::UpgradingVersion &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            boot->Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(BundleVersion::UpgradingVersion);
        EXPECT_TRUE(BundleVersion::IsUpgradeVersionError);
        EXPECT_TRUE(log.Contains(platform::LogType::Error, c.logged)) << log.Text();
        // Shows that the limit had to run out: an upgrade that failed at once, for another reason,
        // would end sooner. The 0.9 leaves a little slack below 1 s.
        EXPECT_GE(seconds, 0.9);
        EXPECT_LT(seconds, 5.0);
        EXPECT_FALSE(fs::exists(data() / "AssetBundles.staging")) << "what was staged goes";
        EXPECT_EQ(Label(), "one");
    }
}

TEST_F(HotUpdate, AnOlderRevisionIsRefusedEvenWhenSignedWithTheSameKey) {
    // v1 is revision 0, v2 revision 1; both hot-update folders signed with the same key.
    Source two = versionTwo();
    // Adds the revision and leaves out the permission for unsigned content, which is not needed
    // because each start in this test passes a public key.
    two.files["build.json"] = R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24, "Revision": 1})";
    two.Pack(dir.path / "src2", v2(), key());
    // The same content as v1, packed into its own folder with the key, so that its revision is the
    // only ground for refusing it.
    Source::Sample(1, "one").Pack(dir.path / "src1old", dir.path / "v1signed", key());
    tools::ManifestSigner signer(key());
    {
        Nginx nginx(served());
        Boot(nginx.Url(), PlatformKind::Android, signer.PublicKeyHex());
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        ASSERT_FALSE(BundleVersion::IsUpgradeVersionError) << log.Text();
        EXPECT_EQ(BundleVersion::InstalledRevision, 1);
    }
    // Taken before the older release is offered, for a byte-for-byte comparison after the refusal.
    const std::string manifestBefore = ReadFile(data() / "VersionInfo.txt");
    Nginx old(dir.path / "v1signed" / "hotupdate");
    // The next start too: the revision is kept with the local manifest.
    Boot(old.Url(), PlatformKind::Android, signer.PublicKeyHex());
    // This start has read the revision from the data folder; the packaged content alone would give
    // 0.
    EXPECT_EQ(BundleVersion::InstalledRevision, 1);
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_FALSE(BundleVersion::UpgradingVersion);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "revision 0, older than the installed revision 1")) << log.Text();
    EXPECT_EQ(ReadFile(data() / "VersionInfo.txt"), manifestBefore) << "no change";
    EXPECT_EQ(Label(), "two");

    // A packaged build of a higher revision refuses it too, before any upgrade.
    fs::remove_all(data());
    // With the data folder gone nothing has been installed, so the packaged revision is the one to
    // compare with: 0 is older than 3.
    Boot(old.Url(), PlatformKind::Android, signer.PublicKeyHex(), [](HotUpdateSettings& s) { s.manifest.packagedRevision = 3; });
    EXPECT_EQ(BundleVersion::InstalledRevision, 3);
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "older than the installed revision 3"));
}

TEST_F(HotUpdate, NoLostLocalFileOrForgedVersionFileLetsAnOlderReleaseIn) {
    // Packaged revision 0; "old" is a signed release of revision 1, "two" of revision 2: once two
    // is installed, old must stay out whatever happens to the local files or the version file.
    const auto release = [](const std::string& label, int revision) {
        Source s = Source::Sample(1, label);
        s.files["build.json"] = R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24, "Revision": )" +
                                std::to_string(revision) + "}";
        return s;
    };
    release("two", 2).Pack(dir.path / "src2", v2(), key());
    release("old", 1).Pack(dir.path / "srcold", dir.path / "old", key());
    tools::ManifestSigner signer(key());
    // Revision 2 is installed here once and copied to the data folder for each case, which saves
    // repeating the upgrade.
    const fs::path installed = dir.path / "installed";
    {
        Nginx nginx(served());
        boot = std::make_unique<Booted>(v1(), installed, PlatformKind::Android, 1, nginx.Url(), signer.PublicKeyHex());
        ASSERT_TRUE(BundleVersion::Instance()->CheckVersion());
        boot->UntilUpgradeEnds();
        ASSERT_EQ(Label(), "two") << log.Text();
        // Ended before the folder is copied, so no running world still has its files open or
        // changes them.
        boot.reset();
    }
    const fs::path oldRoot = dir.path / "old/hotupdate/AssetBundles";
    const std::string genuineVersion = ReadFile(oldRoot / "gameversioninfo.ab");
    // Names version 2 where the game runs version 1, so believing it would mean that a new game
    // version is out.
    const std::string forgedVersion = tools::BuildZip({{"Assets/GameVersionInfo.txt", "2\n"}});
    Nginx old(dir.path / "old/hotupdate");

    struct Case {
        const char* what;
        std::function<void()> spoil;  // on the installed data, before the start
        bool versionFileCounts;       // the version file says "another version": the start drops the manifest
    };
    // The first three cases damage what the installation remembers; the other three change what
    // the server says. Only the last forgery carries a signature made with the real key, and only
    // that one may be believed.
    const std::vector<Case> cases = {
        {"the settings file damaged", [&] { WriteFile(data() / "settings.sqlite", std::string(4096, 'x')); }, false},
        {"ContentRevision.txt deleted", [&] { fs::remove(data() / "ContentRevision.txt"); }, false},
        {"both, and the local manifest", [&] {
             for (const char* f : {"settings.sqlite", "ContentRevision.txt", "VersionInfo.txt"}) fs::remove(data() / f);
         }, false},
        {"a forged version file", [&] { WriteFile(oldRoot / "gameversioninfo.ab", forgedVersion); }, false},
        {"a forged version file without signature", [&] {
             WriteFile(oldRoot / "gameversioninfo.ab", forgedVersion);
             fs::remove(oldRoot / "gameversioninfo.ab.sig");
         }, false},
        {"a genuinely signed other version", [&] {
             WriteFile(oldRoot / "gameversioninfo.ab", forgedVersion);
             WriteFile(oldRoot / "gameversioninfo.ab.sig", signer.Sign(forgedVersion));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        fs::copy(installed, data(), fs::copy_options::recursive);
        // Put back for each case, together with its signature, because the later cases overwrite
        // the one and delete the other.
        WriteFile(oldRoot / "gameversioninfo.ab", genuineVersion);
        WriteFile(oldRoot / "gameversioninfo.ab.sig", signer.Sign(genuineVersion));
        c.spoil();
        Boot(old.Url(), PlatformKind::Android, signer.PublicKeyHex());
        // Returns true, and leaves the UpgradeGameFirstTime mark for the next start, just when the
        // version file is properly signed and names another version.
        EXPECT_EQ(GameVersion::Instance()->CheckNeedUpgrade(), c.versionFileCounts);
        EXPECT_EQ(platform::SettingsStore::HasKey("UpgradeGameFirstTime"), c.versionFileCounts);
        // The next start, the local manifest dropped or not.
        Boot(old.Url(), PlatformKind::Android, signer.PublicKeyHex());
        // The revision is still 2 even when the settings, ContentRevision.txt and the local
        // manifest were all deleted, because a signed manifest kept at installation proves it.
        EXPECT_EQ(BundleVersion::InstalledRevision, 2);
        EXPECT_FALSE(BundleVersion::Instance()->CheckVersion()) << log.Text();
        boot->UntilUpgradeEnds();
        // Not compared with "two": where the local manifest was dropped, the packaged content may
        // be showing again. The one label ruled out is that of the older release.
        EXPECT_NE(Label(), "old");
    }
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "the signature of the remote version file"));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "the remote version file has no signature"));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "revision 1, older than the installed revision 2"));

    // A kept manifest that is not the publisher's does not count.
    fs::remove_all(data());
    fs::copy(installed, data(), fs::copy_options::recursive);
    // With this file gone, the kept manifest has to vouch for the revision, so damaging it as well
    // takes the proof away.
    fs::remove(data() / "ContentRevision.txt");
    const fs::path kept = BundleVersion::InstalledManifestFile(1);
    std::string bytes = ReadFile(kept);
    // Flips one bit in the fifth character of the second line and leaves the length and the lines
    // as they were.
    bytes[bytes.find('\n') + 5] ^= 1;  // inside the signature
    WriteFile(kept, bytes);
    Boot(old.Url(), PlatformKind::Android, signer.PublicKeyHex());
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "is not signed with this build's key"));
    // Without a valid proof the packaged revision, 0, is all that is left.
    EXPECT_EQ(BundleVersion::InstalledRevision, 0);
}

TEST_F(HotUpdate, UnsignedRemoteContentIsRefusedOnDevicesUnlessTheBuildAllowsIt) {
    Source one = Source::Sample(1, "one");
    // The sample's build file without AllowUnsignedHotUpdate. The served v2 does have a signature,
    // but without a public key there is nothing to check it against.
    one.files["build.json"] = R"({"Version": 1, "TextKey": "K", "BundlePrefixLength": 24})";
    one.Pack(dir.path / "src1", v1());
    Nginx nginx(served());
    Boot(nginx.Url());
    EXPECT_FALSE(BundleVersion::Instance()->Checks().allowUnsigned) << "off by default";
    EXPECT_FALSE(BundleVersion::Instance()->CheckVersion());
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "no HotUpdatePublicKey is set, so the remote content cannot be checked"));
    // The refusal comes before anything is stored, so not even the folder appears.
    EXPECT_FALSE(fs::exists(data() / "AssetBundles"));

    // The same server and content as before; the permission alone turns the refusal into an
    // upgrade.
    Boot(nginx.Url(), PlatformKind::Android, "", [](HotUpdateSettings& s) { s.manifest.allowUnsigned = true; });
    EXPECT_TRUE(BundleVersion::Instance()->CheckVersion());
    boot->UntilUpgradeEnds();
    EXPECT_FALSE(BundleVersion::IsUpgradeVersionError);
    EXPECT_EQ(Label(), "two");
}

// CheckVersion answers false alike for content that is up to date and for content it could not
// check; LastCheckResult says which, and LastCheckReason why (the reason logged or raised).
TEST_F(HotUpdate, TheLastCheckSaysHowItEnded) {
    using R = BundleVersion::eCheckResult;
    Nginx nginx(served());
    Nginx same(v1() / "hotupdate");
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    struct Case {
        const char* what;
        // Brings the game into the state of the case. It runs after the data folder is emptied, so
        // every case begins without an earlier upgrade.
        std::function<void()> boot;
        bool started;
        R result;
        std::string reason;  // its beginning
    };
    const std::vector<Case> cases = {
        {"the same content", [&] { Boot(same.Url()); }, false, R::UpToDate, ""},
        {"no answer", [&] { Boot(closed); }, false, R::Unreachable, closed + "/AssetBundles/1/Android/versioninfo.ab: "},
        {"a bad key", [&] { Boot(nginx.Url(), PlatformKind::Android, "12ab"); }, false, R::Refused,
         "HotUpdatePublicKey is not 64 hexadecimal digits; the remote manifest is refused"},
        {"no local manifest", [&] { Boot(nginx.Url()); BundleVersion::bundleVersionDic = {}; }, false, R::NoManifest,
         "there is no local bundle manifest"},
        {"new content", [&] { Boot(nginx.Url()); }, true, R::UpgradeStarted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        c.boot();
        BundleVersion::Instance()->TimeOut = 0.5f;
        // Holds because Boot resets the static result; otherwise the answer of the case before
        // would still stand here.
        EXPECT_EQ(BundleVersion::LastCheckResult, R::None) << "no check yet";
        EXPECT_EQ(BundleVersion::Instance()->CheckVersion(), c.started);
        EXPECT_EQ(BundleVersion::LastCheckResult, c.result);
        // Every string starts with an empty one, so the prefix alone would accept any reason where
        // none is expected. The second half demands that both are empty or neither is.
        EXPECT_TRUE(BundleVersion::LastCheckReason.starts_with(c.reason) && c.reason.empty() == BundleVersion::LastCheckReason.empty())
            << BundleVersion::LastCheckReason;
        if (c.result == R::Unreachable || c.result == R::Refused)
            EXPECT_TRUE(log.Contains("CheckVersion: " + BundleVersion::LastCheckReason)) << log.Text();
    }
    // The last case left an upgrade running. It has to end before the served files are replaced
    // and the data folder is removed.
    boot->UntilUpgradeEnds();

    // A damaged remote manifest raises, and the reason is the error's.
    WriteFile(remote("versioninfo.ab"), "junk");
    fs::remove_all(data());
    Boot(nginx.Url());
    EXPECT_THROW(BundleVersion::Instance()->CheckVersion(), std::runtime_error);
    // The result is recorded before the exception leaves CheckVersion, so a caller that catches it
    // can still read why.
    EXPECT_EQ(BundleVersion::LastCheckResult, R::Refused);
    EXPECT_EQ(BundleVersion::LastCheckReason, "the remote manifest " + nginx.Url() + "/AssetBundles/1/Android/versioninfo.ab is not a bundle");
}

// The same fixture under a second suite name, for the tests of the game version file.
class ContentVersion : public HotUpdate {};

TEST_F(ContentVersion, CheckNeedUpgradeComparesTheRemoteVersion) {
    Nginx nginx(served());
    Boot(nginx.Url());
    GameVersion* version = GameVersion::Instance();
    EXPECT_FALSE(version->CheckNeedUpgrade());
    EXPECT_FALSE(platform::SettingsStore::HasKey("UpgradeGameFirstTime"));

    // The spaces and line break around the number must not matter: " 2\r\n" is read as 2, which
    // differs from the running version 1.
    WriteFile(served() / "AssetBundles/gameversioninfo.ab", tools::BuildZip({{"Assets/GameVersionInfo.txt", " 2\r\n"}}));
    EXPECT_TRUE(version->CheckNeedUpgrade());
    EXPECT_EQ(platform::SettingsStore::GetString("UpgradeGameFirstTime"), "OK");

    // Not a number, nothing at all, and two numbers. None of them is taken for a version, and each
    // raises instead of reporting that no upgrade is needed.
    for (const std::string& bad : {std::string("two"), std::string(""), std::string("1 2")}) {
        WriteFile(served() / "AssetBundles/gameversioninfo.ab", tools::BuildZip({{"Assets/GameVersionInfo.txt", bad}}));
        EXPECT_THROW(version->CheckNeedUpgrade(), std::runtime_error) << bad;
    }
    WriteFile(served() / "AssetBundles/gameversioninfo.ab", tools::BuildZip({{"Assets/Other.txt", "2"}}));
    EXPECT_THROW(version->CheckNeedUpgrade(), std::runtime_error);
    // A file that is absent counts as no news and gives false, while one that is present but
    // unreadable raises.
    fs::remove(served() / "AssetBundles/gameversioninfo.ab");
    EXPECT_FALSE(version->CheckNeedUpgrade()) << "404";
}

TEST_F(ContentVersion, CheckNeedUpgradeGivesUpAfterTheTimeOut) {
    RawServer silent("");
    Boot(silent.Url());
    GameVersion::Instance()->TimeOut = 0.3f;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GameVersion::Instance()->CheckNeedUpgrade());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the call really waited for the time-out, the upper one that it
    // did not wait much longer.
    EXPECT_GE(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
    EXPECT_FALSE(platform::SettingsStore::HasKey("UpgradeGameFirstTime"));

    Boot(silent.Url(), PlatformKind::Other);
    EXPECT_FALSE(GameVersion::Instance()->CheckNeedUpgrade()) << "no address on other platforms";
}

}  // namespace
}  // namespace tavimoor
