// Content delivery: the typed loads of the resource manager, the bundle version manifest, the
// downloader and the bundle loader, the text scrambler and the atlas loader.
#include <map>
#include <string>

#include "content/AtlasLoader.h"
#include "content/BundleDownloader.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "content/ResEncoder.h"
#include "content/ResourceManager.h"
#include "surface/Registrations.h"
#include "surface/ValueTypes.h"

// Stays above RegisterContent, because a declaration that followed the bindings would come too
// late for them. The line stands outside the tavimoor namespace, hence the full name.
TAVIMOOR_BIND_VALUE_TYPE(tavimoor::BundleVersionEntry);

namespace tavimoor::surface {

namespace {

using sVersion = BundleVersion::sVersion;
// Scripts hand manifests over as tables (or host maps) from bundle name to sVersion.
using ScriptDic = std::map<std::string, sVersion>;

// Copies the manifest into BundleVersion's own map type, so later edits to the script's table have
// no effect on the result. ScriptDic is sorted, so bundles are inserted in name order: a table
// with "b" and "a" inserts "a", then "b".
BundleVersion::VersionDic toDic(const ScriptDic& table) {
    BundleVersion::VersionDic dic;
    for (const auto& [name, v] : table) dic.insert(name, v);
    return dic;
}

// Builds a new map on each read, so a script that changes the result does not change the loader's
// dictionary. AtlasDic() is called twice and must return the same container both times, or the two
// iterators would not form a range.
std::map<std::string, std::string> atlasTable() {
    return {BundleLoader::AtlasDic().begin(), BundleLoader::AtlasDic().end()};
}

}  // namespace

void RegisterContent(bind::Module& host) {
    using RM = ResourceManager;
    host.Class<RM>("ResourceManager")
        .StaticFunction("LoadTemplate", &RM::LoadTemplate)
        .StaticFunction("LoadText", &RM::LoadText)
        .StaticFunction("LoadSprite", &RM::LoadSprite)
        .StaticFunction("LoadAtlas", &RM::LoadAtlas)
        .StaticFunction("LoadMaterial", &RM::LoadMaterial)
        .StaticFunction("LoadAudio", &RM::LoadAudio);

    using BV = BundleVersion;
    // UpgradingVersion and IsUpgradeVersionError are fields that scripts can also set;
    // LastCheckResult and LastCheckReason have getters only. CheckVersion and TimeOut need an
    // object, such as Instance, while the other members listed here are reached on the type.
    host.Class<BV>("BundleVersion")
        .Base<platform::Component>()
        .StaticProperty("Instance", &BV::Instance)
        .StaticFunction("HasBundleVersion", &BV::HasBundleVersion)
        .StaticFunction("Init", &BV::Init)
        .StaticFunction("DeleteVersionInfo", &BV::DeleteVersionInfo)
        .StaticFunction("GetBundleHash", [](const std::string& abName) { return BV::GetBundleHash(abName); })
        .StaticFunction("GetBundleCRC", [](const std::string& abName) { return BV::GetBundleCRC(abName); })
        .StaticFunction("IsPackagedData", [](const std::string& abName) { return BV::IsPackagedData(abName); })
        .StaticFunction("UpgradeVersionError", &BV::UpgradeVersionError)
        .StaticFunction("UpgradeVersionComplete", [](const ScriptDic& server) { BV::UpgradeVersionComplete(toDic(server)); })
        .StaticField("UpgradingVersion", &BV::UpgradingVersion)
        .StaticField("IsUpgradeVersionError", &BV::IsUpgradeVersionError)
        .StaticProperty("LastCheckResult", [] { return BV::LastCheckResult; })
        .StaticProperty("LastCheckReason", [] { return BV::LastCheckReason; })
        .Function("CheckVersion", &BV::CheckVersion)
        .Field("TimeOut", &BV::TimeOut);
    using Check = BV::eCheckResult;
    host.Enum<Check>("BundleVersion.eCheckResult",
                     {{"None", Check::None}, {"UpToDate", Check::UpToDate}, {"UpgradeStarted", Check::UpgradeStarted},
                      {"NoManifest", Check::NoManifest}, {"Unreachable", Check::Unreachable}, {"Refused", Check::Refused},
                      {"Failed", Check::Failed}});
    // The empty constructor lets a script make an entry, fill in the four fields and put it in a
    // manifest table for UpgradeVersion or UpgradeVersionComplete.
    host.Value<sVersion>("BundleVersion.sVersion")
        .Constructor<>()
        .Field("Hash", &sVersion::Hash)
        .Field("CRC", &sVersion::CRC)
        .Field("bLoadFromPackaged", &sVersion::bLoadFromPackaged)
        .Field("Size", &sVersion::Size);

    using BD = BundleDownloader;
    // The two counts and two sizes are read-only, so scripts can display them but not change them.
    host.Class<BD>("BundleDownloader")
        .Base<platform::Component>()
        .StaticProperty("Instance", &BD::Instance)
        .StaticFunction("DeleteDownloadFiles", &BD::DeleteDownloadFiles)
        .Function("Download", [](BD& d, const std::string& abName, const platform::Hash128& hash, uint32_t crc) {
            return d.Download(abName, hash, crc);
        })
        .Function("LoadFromCach", [](BD& d, const std::string& abName) { return d.LoadFromCach(abName); })
        .Function("UpgradeVersion", [](BD& d, const ScriptDic& server, const ScriptDic& local) {
            // Server manifest first, local second: both have the same type, so swapping them would
            // still compile and run. The converted maps are temporaries that end with this
            // statement, so work that goes on after the call needs its own copy.
            d.UpgradeVersion(toDic(server), toDic(local));
        })
        .ReadOnlyField("WaitCompleteCount", &BD::WaitCompleteCount)
        .ReadOnlyField("TotalCount", &BD::TotalCount)
        .ReadOnlyField("TotalSize", &BD::TotalSize)
        .ReadOnlyField("DownloadSize", &BD::DownloadSize);

    host.Class<BundleLoader>("BundleLoader")
        .StaticFunction("Init", &BundleLoader::Init)
        .StaticFunction("LoadBundle", [](const std::string& abName) { return BundleLoader::LoadBundle(abName); })
        .StaticProperty("AtlasDic", &atlasTable);

    // Reached reflectively: the text scrambler and the atlas loader.
    // The scrambling of the run's content.
    const auto encoder = []() -> const ResEncoder& { return ResourceManager::Current().Encoder(); };
    // Each call asks for the current resource manager's encoder again, so the functions follow a
    // change of manager after registration instead of holding on to an earlier one. maingame gives
    // the encoder's bundle prefix length as a number.
    host.Reflect<ResEncoder>("ResEncoder")
        .StaticProperty("maingame", [encoder] { return static_cast<double>(encoder().BundlePrefixLength()); })
        .StaticFunction("EncodeTxt", [encoder](const std::string& s) { return encoder().EncodeTxt(s); })
        .StaticFunction("DecodeTxt", [encoder](const std::string& s) { return encoder().DecodeTxt(s); });
    host.Reflect<AtlasLoader>("AtlasLoader").Base<platform::Behaviour>();
}

}  // namespace tavimoor::surface
