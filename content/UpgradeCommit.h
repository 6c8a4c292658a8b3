#pragma once
// How a content upgrade reaches the disk all or nothing. The new bundles are verified and written,
// each flushed to the disk, into the staging folder <writable>/AssetBundles.staging/, together
// with the new manifest and the new content revision. Then the commit record
// <writable>/AssetBundles.commit is written and flushed: from that moment the upgrade has happened.
// Rolling it forward renames the staged bundles into the download directory, then the revision
// and the manifest into place, and removes the record and the staging folder. Until the record
// exists nothing the running content uses is touched; a start that finds the record rolls forward,
// a start that finds staging without a record throws it away (RecoverAtStart).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimoor {

class UpgradeCommit {
public:
    static constexpr const char* kStagingFolder = "AssetBundles.staging";
    static constexpr const char* kRecordFile = "AssetBundles.commit";
    static constexpr const char* kRevisionFile = "ContentRevision.txt";
    // The signed manifests that upgrades installed, one per content version (BundleVersion.h).
    // Only a commit writes here, and nothing the host deletes on its own removes them.
    static constexpr const char* kKeptManifestFolder = "InstalledManifests";

    static std::string StagingDirectory();  // <writable>/AssetBundles.staging

    // Writes bytes to path and flushes them to the disk (through path.partial renamed into place).
    // Answers an error text, empty on success. Safe on any thread.
    static std::string WriteDurably(const std::string& path, std::string_view bytes);
    // Writes a bundle into staging and starts its way to the disk without waiting for it, so that
    // the disk works while later bundles arrive; FlushFile then waits for it. Safe on any thread.
    static std::string StageFile(const std::string& path, std::string_view bytes);
    static std::string FlushFile(const std::string& path);

    // Makes the upgrade happen: writes the manifest text and the revision into staging, and the
    // kept manifest (a file name in kKeptManifestFolder and its bytes; none when the name is empty)
    // beside its place, checks that every named bundle is staged, flushes the staging folder,
    // writes the commit record and rolls it forward. Answers an error text, empty on success;
    // before the record is written a failure leaves the running content as it was.
    static std::string Commit(const std::vector<std::string>& bundles, std::string_view manifestText, int32_t revision,
                              const std::string& keptName = {}, std::string_view keptBytes = {});

    // Finishes a committed upgrade or throws away an unfinished one, and removes stale *.partial
    // files of the writable and the download directory. Called before the manifest is read.
    static void RecoverAtStart();
    // Throws away staging and an uncommitted or committed record (the local manifest is being
    // dropped anyway).
    static void Discard();

    // Called with the name of every step of a commit (tests that kill the process there).
    static inline std::function<void(std::string_view step)> StepHookForTesting;

private:
    static std::string rollForward();
};

}  // namespace tavimoor
