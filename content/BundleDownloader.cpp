/*
 * Fetches the bundles whose CRC differs from the local manifest, checks them and stages them on
 * disk, and opens bundles already downloaded. UpgradeVersion vets the remote manifest and starts
 * the requests, then hands them to the completion coroutine, which polls them once per frame and
 * gives received bodies to a StagingPool. Only when all are written and flushed does it call
 * UpgradeVersionComplete; a failure on the way drops the staging directory and calls
 * UpgradeVersionError instead. The coroutine runs on the frame loop, while the checks and disk
 * work run on the pool's threads.
 */
#include "content/BundleDownloader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "content/HotUpdate.h"
#include "content/UpgradeCommit.h"
#include "platform/core/Log.h"
#include "platform/io/Checksums.h"
#include "platform/io/DataDirs.h"

namespace tavimoor {

namespace fs = std::filesystem;

// One bundle on its way through three states: request set while it downloads, staging valid while
// a worker has its bytes, and written once the worker's result was read and found empty.
struct BundleDownloader::Pending {
    std::string name;
    std::shared_ptr<platform::WebRequest> request;
    std::future<std::string> staging;  // verify and write on a worker; the error text
    bool written = false;
};

// A few threads that verify received bundles and write them, flushed, into staging: flushing
// files one after another on the main thread costs a disk round trip each, side by side the disk
// takes them together. One pool per upgrade; its end drops queued jobs and waits for running ones.
class BundleDownloader::StagingPool {
public:
    // Starts no thread yet; Submit adds them on demand, up to eight or the number of jobs if that
    // is smaller.
    explicit StagingPool(size_t jobs) : size_(std::min<size_t>(jobs, 8)) {}
    // Queued jobs are destroyed unrun, so their futures never get a text and must not be read
    // after this. The lock is released before joining, because a worker needs it to leave its
    // loop.
    ~StagingPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    std::future<std::string> Submit(std::function<std::string()> job) {
        std::packaged_task<std::string()> task(std::move(job));
        std::future<std::string> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
            // A thread is added only when the queued and running jobs outnumber the threads. With
            // one thread busy and one job just queued, 1 < 1 + 1 adds a second; with that thread
            // idle, 1 < 1 + 0 is false and it takes the job itself.
            if (threads_.size() < size_ && threads_.size() < queue_.size() + busy_)
                threads_.emplace_back([this] { work(); });
        }
        wake_.notify_one();
        return result;
    }

private:
    // The mutex is held except while waiting and while a task runs, so jobs run side by side. An
    // exception from a job is stored in its future by packaged_task, so the count in busy_ is
    // still taken back.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            std::packaged_task<std::string()> task = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
            lock.unlock();
            task();
            lock.lock();
            --busy_;
        }
    }

    const size_t size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<std::string()>> queue_;
    std::vector<std::thread> threads_;
    size_t busy_ = 0;
    bool stop_ = false;
};

BundleDownloader::BundleDownloader(std::shared_ptr<const hotupdate::Location> location, hotupdate::DownloadLimits limits)
    : location_(std::move(location)), limits_(limits) {
    instance_ = this;
}

BundleDownloader::~BundleDownloader() {
    // A newer downloader may have taken over instance_, and destroying this one must not clear
    // that.
    if (instance_ == this) instance_ = nullptr;
}

std::shared_ptr<platform::WebRequest> BundleDownloader::Download(const std::string& abName, const Hash128&, uint32_t) {
    // A bundle is as large as the manifest says; without a size there is no cap fit for it.
    const BundleVersion::sVersion* row = BundleVersion::bundleVersionDic.find(abName);
    if (row == nullptr || row->Size <= 0) {
        platform::Log::Warning("Download: the manifest gives no size for \"" + abName + "\"; it is not fetched");
        return platform::WebRequest::Refused(location_->FolderAddress() + abName, "the manifest gives no size for " + abName);
    }
    return start(abName, row->Size);
}

// Callers have already refused a size of zero or less, so the cast to unsigned cannot turn it into
// a huge cap.
std::shared_ptr<platform::WebRequest> BundleDownloader::start(const std::string& abName, int64_t size) {
    const std::string folder = location_->FolderAddress();
    platform::Log::Info("Download URL:" + folder + abName);
    platform::WebRequest::Limits limits;
    limits.maxBodyBytes = static_cast<uint64_t>(size);
    limits.minBytesPerSecond = limits_.minBytesPerSecond;
    limits.minRateSeconds = limits_.minRateSeconds;
    return platform::WebRequest::Get(folder + abName, limits);
}

// Both passes pick by the same test: the bundle is missing locally or its CRC differs. Entries
// with an equal CRC are skipped unchecked, even if their size or hash differs. The first pass only
// checks, so no request exists yet when a bad entry ends the upgrade.
void BundleDownloader::UpgradeVersion(const BundleVersion::VersionDic& server, const BundleVersion::VersionDic& local) {
    TotalSize = 0;
    DownloadSize = 0;
    // Names become file names in the download directory, and sizes bound what is received: one
    // bad entry refuses the whole upgrade before anything is fetched.
    for (const auto& [name, remote] : server) {
        const BundleVersion::sVersion* mine = local.find(name);
        if (mine != nullptr && mine->CRC == remote.CRC) continue;
        std::string why;
        if (!hotupdate::IsSafeBundleName(name)) why = "names a bundle that is not a plain file name: \"" + std::string(name) + "\"";
        else if (remote.Size <= 0) why = "gives no size for " + std::string(name);
        if (!why.empty()) {
            platform::Log::Error("UpgradeVersion: the remote manifest " + why);
            WaitCompleteCount = 0;
            TotalCount = 0;
            BundleVersion::UpgradeVersionError();
            return;
        }
    }
    // What an earlier upgrade of this run left behind (it failed) is not part of this one.
    std::error_code ec;
    fs::remove_all(UpgradeCommit::StagingDirectory(), ec);
    platform::WebRequest::SetMaxConnectionsPerHost(limits_.maxConnectionsPerHost);
    auto requests = std::make_shared<std::vector<Pending>>();
    for (const auto& [name, remote] : server) {
        const BundleVersion::sVersion* mine = local.find(name);
        if (mine != nullptr && mine->CRC == remote.CRC) continue;
        requests->push_back({std::string(name), start(std::string(name), remote.Size), {}, false});
        // Sizes come from the remote manifest: the total saturates rather than overflow.
        if (__builtin_add_overflow(TotalSize, remote.Size, &TotalSize))
            TotalSize = remote.Size > 0 ? INT64_MAX : INT64_MIN;
    }
    platform::Log::Info("Upgrade TotalSize:" + std::to_string(TotalSize));
    // With nothing to fetch this is 0, and the coroutine goes straight through to
    // UpgradeVersionComplete.
    WaitCompleteCount = static_cast<int32_t>(requests->size());
    TotalCount = WaitCompleteCount;
    if (UpgradeCommit::StepHookForTesting) UpgradeCommit::StepHookForTesting("downloading");
    StartTask(completion(server, std::move(requests)));
}

// Gives an empty string for a good bundle, otherwise the reason. Size counts the whole body with
// its prefix, while CRC and hash cover only what follows the prefix: with offset 16 and Size 1016,
// the body must have 1016 bytes and the last 1000 are summed.
std::string BundleDownloader::verify(std::string_view bytes, const BundleVersion::sVersion& expected, uint64_t offset) {
    if (static_cast<int64_t>(bytes.size()) != expected.Size)
        return std::to_string(bytes.size()) + " bytes where the manifest says " + std::to_string(expected.Size);
    // Without this test substr would throw for an offset past the end.
    if (bytes.size() < offset) return "shorter than its prefix";
    const std::string_view plain = bytes.substr(offset);
    const uint32_t crc = platform::Crc32(plain);
    if (crc != expected.CRC)
        return "CRC " + std::to_string(crc) + " where the manifest says " + std::to_string(expected.CRC);
    const Hash128 hash = platform::ContentHash(plain);
    if (hash != expected.Hash) return "hash " + hash.ToString() + " where the manifest says " + expected.Hash.ToString();
    return {};
}

// The manifest is taken by value because the coroutine lives on across frames, after
// UpgradeVersion and its reference parameters are gone.
platform::Task BundleDownloader::completion(BundleVersion::VersionDic server,
                                            std::shared_ptr<std::vector<Pending>> requests) {
    const std::string staging = UpgradeCommit::StagingDirectory();
    const auto started = std::chrono::steady_clock::now();
    auto pool = std::make_unique<StagingPool>(requests->size());
    const uint64_t offset = hotupdate::BundleOffset().value_or(0);
    bool stagingMade = false;
    for (;;) {
        platform::WebRequest::PollAll();
        int32_t unfinished = 0;
        bool failed = false;
        for (Pending& d : *requests) {
            if (d.written) continue;
            if (d.staging.valid()) {
                if (d.staging.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    ++unfinished;
                    continue;
                }
                if (const std::string why = d.staging.get(); !why.empty()) {
                    platform::Log::Error("Download of " + d.name + " " + why);
                    failed = true;
                    break;
                }
                // get() has left the future invalid, so this flag is what keeps the next round
                // from falling through to the request, which was reset when the job was submitted.
                d.written = true;
                if (UpgradeCommit::StepHookForTesting) UpgradeCommit::StepHookForTesting("staged " + d.name);
                continue;
            }
            if (d.request->hasError()) {
                platform::Log::Error("Download of " + d.name + " failed: " + d.request->error());
                failed = true;
                break;
            }
            if (!d.request->isDone()) {
                ++unfinished;
                continue;
            }
            // Made once, when the first body arrives, so an upgrade that receives nothing creates
            // no directory.
            if (!stagingMade) {
                std::error_code ec;
                fs::create_directories(staging, ec);
                stagingMade = true;
            }
            // The job owns the bytes and copies of the row, path and offset, so it needs nothing
            // from the coroutine's frame while on another thread. The lookup finds a row because
            // every request was made from this same manifest.
            d.staging = pool->Submit([bytes = d.request->takeBytes(), expected = *server.find(d.name),
                                      file = staging + "/" + d.name, offset]() -> std::string {
                if (std::string why = verify(bytes, expected, offset); !why.empty()) return "refused: " + why;
                if (std::string error = UpgradeCommit::StageFile(file, bytes); !error.empty())
                    return "could not be stored: " + error;
                return {};
            });
            d.request.reset();
            // Still counted as unfinished, so a later round comes back to read the worker's
            // result.
            ++unfinished;
        }
        // The deadline applies only while something is outstanding: a round that finds the last
        // bundle written passes even if it is late. The flushes after the loop are not timed.
        if (!failed && unfinished > 0) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (elapsed > limits_.deadlineSeconds) {
                platform::Log::Error("UpgradeVersion: the upgrade did not finish within " +
                                     std::to_string(static_cast<long long>(limits_.deadlineSeconds)) + " s");
                failed = true;
            }
        }
        if (failed) {
            // The pool goes first, since its end waits for running jobs; one still writing could
            // otherwise put a file into staging after fail has removed it.
            pool.reset();
            fail(*requests);
            co_return;
        }
        WaitCompleteCount = unfinished;
        if (unfinished == 0) break;
        co_await platform::NextFrame{};
    }
    // Every bundle on the disk before the commit names it; the workers wait for the disk side by
    // side, and the frames go on meanwhile.
    std::vector<std::future<std::string>> flushes;
    for (const Pending& d : *requests)
        flushes.push_back(pool->Submit([file = staging + "/" + d.name] { return UpgradeCommit::FlushFile(file); }));
    // Waited for in order, one frame at a time, though they run together: a slow first flush hides
    // that later ones are done, but adds no time to the whole.
    for (std::future<std::string>& f : flushes) {
        while (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await platform::NextFrame{};
        if (const std::string error = f.get(); !error.empty()) {
            platform::Log::Error("UpgradeVersion: a staged bundle could not be stored: " + error);
            pool.reset();
            fail(*requests);
            co_return;
        }
    }
    // No worker is left by the time the commit starts.
    pool.reset();
    BundleVersion::UpgradeVersionComplete(server);
}

// Call it only once the pool is gone. Requests whose bytes were handed to a worker are null by now
// and are passed over.
void BundleDownloader::fail(std::vector<Pending>& requests) {
    // Requests still running are aborted with the routine; their data is never written, and what
    // was staged goes.
    for (Pending& d : requests)
        if (d.request) d.request->Abort();
    std::error_code ec;
    fs::remove_all(UpgradeCommit::StagingDirectory(), ec);
    BundleVersion::UpgradeVersionError();
}

// Gives null without touching the file when there is no bundle offset, the name is not a plain
// file name, or the manifest lacks it. The name is checked before it becomes part of a path, so it
// cannot lead out of the download folder.
std::shared_ptr<platform::Bundle> BundleDownloader::LoadFromCach(std::string_view abName) {
    const std::optional<uint64_t> offset = hotupdate::BundleOffset();
    if (!offset) return nullptr;
    if (!hotupdate::IsSafeBundleName(abName)) {
        platform::Log::Warning("LoadFromCach: not a bundle name: \"" + std::string(abName) + "\"");
        return nullptr;
    }
    // Without its row there is no CRC to check against: such a file is never opened unverified.
    const BundleVersion::sVersion* row = BundleVersion::bundleVersionDic.find(abName);
    if (row == nullptr) {
        platform::Log::Warning("LoadFromCach: the manifest does not list \"" + std::string(abName) + "\"; it is not opened");
        return nullptr;
    }
    const fs::path file = platform::DataDirs::writablePath() / "AssetBundles" / std::string(abName);
    // The CRC comes from the manifest in use, and the offset skips the same prefix that verify
    // leaves out of its sums.
    return platform::Bundle::LoadFromFile(file, row->CRC, *offset);
}

// Errors go into ec and are dropped, so a missing folder or a failed removal does not throw.
void BundleDownloader::DeleteDownloadFiles() {
    const fs::path folder = platform::DataDirs::writablePath() / "AssetBundles";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
}

}  // namespace tavimoor
