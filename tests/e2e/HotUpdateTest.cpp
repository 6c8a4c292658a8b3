// Hot update through the real executable: content v1 runs with --hot-update pointing at nginx,
// which serves the signed hot-update folder of v2; the scripts start the upgrade, follow it frame
// by frame, then load an asset only v2 has. The next run reads the local manifest.
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Harness.h"
#include "../content/Servers.h"

namespace tavimoor::e2e {
namespace {

// Each test sets up an installed project, v1, and a published one, v2, packs v2 with an openssl
// key, serves its hotupdate folder and plays v1 against that URL. publicKeyOf turns a key file
// into the hex that writeProject puts into build.json, which decides whether v1 accepts the
// signature. The outcome is read from the lines the Lua scripts and the host log. Downloads stay
// in v1's data folder between runs, so the runs inside a test build on each other and cannot be
// reordered.
const char* kUpgradeScript = R"(
LuaMain = {}
local done = false
local function probe(path)
    local ok, asset = pcall(Host.ResourceManager.LoadText, path)
    return ok and asset.text or "missing"
end
function LuaMain.InitAndRun()
    Host.Logger.Log("label=" .. probe("Assets/UI/Label.txt") .. " new=" .. probe("Assets/UI/OnlyInTwo.txt"))
    Host.Logger.Log("hash=" .. Host.BundleVersion.GetBundleHash("ui.ab"):ToString() ..
        " packaged=" .. tostring(Host.BundleVersion.IsPackagedData("ui.ab")))
    Host.Logger.Log("needUpgrade=" .. tostring(Host.GameVersion.Instance:CheckNeedUpgrade()))
    local started = Host.BundleVersion.Instance:CheckVersion()
    Host.Logger.Log("started=" .. tostring(started) .. " total=" .. Host.BundleDownloader.Instance.TotalCount)
    if not started then
        done = true
        Host.Application.Quit()
    end
end
function LuaMain.Update()
    if done then return end
    local downloader = Host.BundleDownloader.Instance
    if Host.BundleVersion.UpgradingVersion then return end
    done = true
    Host.Logger.Log("error=" .. tostring(Host.BundleVersion.IsUpgradeVersionError) ..
        " wait=" .. downloader.WaitCompleteCount)
    Host.Logger.Log("label=" .. probe("Assets/UI/Label.txt") .. " new=" .. probe("Assets/UI/OnlyInTwo.txt"))
    Host.Application.Quit()
end
)";

// The DER form of an Ed25519 public key ends with the 32 raw key bytes, so tail cuts them off, od
// prints them as hex and tr joins the output into 64 digits. The exit status of the pipeline is
// not examined: a failed openssl gives an empty string, which a caller can tell by the length.
std::string publicKeyOf(const std::filesystem::path& pem) {
    const std::string command = "openssl pkey -in " + pem.string() + " -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \\n'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string hex;
    char buffer[128];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) hex += buffer;
    if (pipe != nullptr) ::pclose(pipe);
    return hex;
}

// Both projects share every file except the label and the optional extra text. Those two match the
// ui.ab rule, so common.ab has the same assets on both sides unless a test adds to it.
void writeProject(const Project& p, const std::string& publicKey, const std::string& label, bool extra) {
    // The raw string ends just after the opening quote of the key value; the ordinary literal
    // behind it supplies the closing quote and brace.
    p.Write("build.json", R"({"Version": 1, "TextKey": "Qp7", "BundlePrefixLength": 16, "HotUpdatePublicKey": ")" + publicKey + "\"}");
    p.Write("bundles.json", R"({"ui.ab": ["Assets/UI/**"], "common.ab": ["Assets/Common/**"]})");
    // The script logs what it sees before the check. When CheckVersion returns false it quits at
    // once; otherwise Update polls UpgradingVersion each frame, and `done` makes the closing
    // report appear once.
    p.Write("Assets/LuaScript/LuaMain.lua.txt", kUpgradeScript);
    p.Write("Assets/Common/Shared.mat", R"({"shader": "UI/Default", "properties": {}})");
    // This prefab in ui.ab names a material in common.ab, so one bundle refers to an asset of the
    // other.
    p.Write("Assets/UI/Main.prefab", R"({"name": "Main", "material": {"asset": "Assets/Common/Shared.mat"}})");
    p.Write("Assets/UI/Label.txt", label);
    if (extra) p.Write("Assets/UI/OnlyInTwo.txt", "fresh");
}

TEST(HotUpdate, ScriptsUpgradeFromNginxAndTheNextRunKeepsTheNewContent) {
    Project v1("hotupdate_v1");
    Project v2("hotupdate_v2");
    const std::filesystem::path key = v2.root / "key.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    const std::string publicKey = publicKeyOf(key);
    // 32 bytes make 64 hex digits; a shorter text means that the key was not read, and the later
    // signature check would fail for the wrong reason.
    ASSERT_EQ(publicKey.size(), 64u);
    writeProject(v1, publicKey, "one", false);
    writeProject(v2, publicKey, "two", true);
    // Project::Pack takes no options, so the signing key has to be passed through RunTavimoor.
    Result packed = RunTavimoor({"pack", v2.src.string(), v2.content.string(), "--clean", "--sign-key", key.string()});
    ASSERT_EQ(packed.status, 0) << packed.Text();

    testing::Nginx nginx(v2.content / "hotupdate");
    // The frame count is only an upper limit, since the script quits by itself once the upgrade
    // has ended.
    const std::vector<std::string> options = {"--dt", "0.02", "--frames", "100000", "--hot-update", nginx.Url()};
    Result first = v1.Run(options);
    EXPECT_EQ(first.status, 0) << first.Text();
    EXPECT_TRUE(first.Has("Log: label=one new=missing")) << first.Text();
    EXPECT_TRUE(first.HasPrefix("Log: hash=")) << first.Text();
    // Both builds say Version 1, yet CheckVersion still starts an upgrade below: changed bundles
    // are enough.
    EXPECT_TRUE(first.Has("Log: needUpgrade=false")) << "same content version";
    EXPECT_TRUE(first.Has("Log: UpgradeVersionStart")) << first.Text();
    EXPECT_TRUE(first.HasPrefix("Log: Upgrade TotalSize:")) << first.Text();
    EXPECT_TRUE(first.Has("Log: started=true total=3")) << first.Text();
    EXPECT_TRUE(first.Has("Log: UpgradeVersionComplete")) << first.Text();
    EXPECT_TRUE(first.Has("Log: error=false wait=0")) << first.Text();
    // The same process already read "one" from this path, so this also shows that the new bundle
    // replaces content loaded before the upgrade.
    EXPECT_TRUE(first.Has("Log: label=two new=fresh")) << first.Text();
    EXPECT_FALSE(first.HasPrefix("Warning: CheckVersion: no HotUpdatePublicKey")) << "the build has a key";

    // The second run starts from the local manifest and the downloaded bundles.
    Result second = v1.Run(options);
    EXPECT_EQ(second.status, 0) << second.Text();
    EXPECT_TRUE(second.HasPrefix("Log: GetVersionInfo persistentDataPath:")) << second.Text();
    // This line is logged before CheckVersion is called, so the text comes from the data folder
    // and not from a new download.
    EXPECT_TRUE(second.Has("Log: label=two new=fresh")) << second.Text();
    EXPECT_TRUE(second.Has("Log: started=false total=0")) << second.Text();
}

TEST(HotUpdate, ADamagedDownloadedBundleFailsAloneAndTheNextRunUsesThePackagedContent) {
    Project v1("hotupdate_damaged_v1");
    Project v2("hotupdate_damaged_v2");
    const std::filesystem::path key = v2.root / "key.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    writeProject(v1, publicKeyOf(key), "one", false);
    writeProject(v2, publicKeyOf(key), "two", true);
    // common.ab changes too, so two content bundles are downloaded.
    v1.Write("Assets/Common/Note.txt", "one");
    v2.Write("Assets/Common/Note.txt", "two");
    ASSERT_EQ(RunTavimoor({"pack", v2.src.string(), v2.content.string(), "--clean", "--sign-key", key.string()}).status, 0);
    testing::Nginx nginx(v2.content / "hotupdate");
    const std::vector<std::string> options = {"--dt", "0.02", "--frames", "100000", "--hot-update", nginx.Url()};
    // The upgrade has to finish first, because the file damaged below is the one this run
    // downloads.
    ASSERT_TRUE(v1.Run(options).Has("Log: label=two new=fresh"));

    // One bit of the downloaded ui.ab flipped, its size unchanged; the scripts open it, then
    // common.ab in the same frame.
    const std::filesystem::path damaged = v1.data / "AssetBundles/ui.ab";
    std::string bytes;
    {
        std::ifstream in(damaged, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // More than 64 bytes puts the middle at index 32 or later, so the flip below always hits an
    // existing byte.
    ASSERT_GT(bytes.size(), 64u);
    bytes[bytes.size() / 2] ^= 1;
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the next run opens it.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    // The new script never calls CheckVersion, so nothing can download the damaged bundle again.
    // It does not quit either; the limit of 3 frames ends the run.
    v1.Write("Assets/LuaScript/LuaMain.lua.txt", R"(
LuaMain = {}
local function probe(path)
    local ok, asset = pcall(Host.ResourceManager.LoadText, path)
    return ok and asset and asset.text or "missing"
end
function LuaMain.InitAndRun()
    Host.Logger.Log("label=" .. probe("Assets/UI/Label.txt") .. " note=" .. probe("Assets/Common/Note.txt"))
end
)");

    Result second = v1.Run({"--dt", "0.02", "--frames", "3"});
    EXPECT_TRUE(second.HasPrefix("Error: CRC Mismatch")) << second.Text();
    // The label is "missing", not "one": within this run a damaged download does not fall back to
    // the packaged bundle.
    EXPECT_TRUE(second.Has("Log: label=missing note=two")) << "the other downloaded bundle still loads\n" << second.Text();
    EXPECT_FALSE(second.HasPrefix("Warning: Bundle file not found")) << second.Text();
    EXPECT_FALSE(std::filesystem::exists(v1.data / "AssetBundles")) << "removed when the run ended";

    // The upgrade is dropped: the next run plays the packaged content.
    Result third = v1.Run({"--dt", "0.02", "--frames", "3"});
    // The note returns to "one" although its downloaded bundle was intact, because the upgrade is
    // given up as a whole and never mixed with packaged bundles.
    EXPECT_TRUE(third.Has("Log: label=one note=one")) << third.Text();
}

TEST(HotUpdate, AManifestSignedWithAnotherKeyIsRefused) {
    Project v1("hotupdate_forged_v1");
    Project v2("hotupdate_forged_v2");
    const std::filesystem::path trusted = v1.root / "trusted.pem";
    const std::filesystem::path forger = v2.root / "forger.pem";
    for (const auto& k : {trusted, forger})
        ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + k.string() + " 2>/dev/null").c_str()), 0);
    // v1 carries the public half of the first key while v2 is signed with the second, so the
    // signature is well formed but does not match.
    writeProject(v1, publicKeyOf(trusted), "one", false);
    writeProject(v2, "", "forged", true);
    ASSERT_EQ(RunTavimoor({"pack", v2.src.string(), v2.content.string(), "--clean", "--sign-key", forger.string()}).status, 0);
    testing::Nginx nginx(v2.content / "hotupdate");
    Result r = v1.Run({"--dt", "0.02", "--frames", "1000", "--hot-update", nginx.Url()});
    // The refusal is logged as an error but does not fail the run: CheckVersion returns false and
    // the script quits normally.
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.HasPrefix("Error: CheckVersion: the signature of the remote manifest")) << r.Text();
    EXPECT_TRUE(r.Has("Log: started=false total=0")) << r.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
