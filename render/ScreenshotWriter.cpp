/*
 * Encodes cairo surfaces as PNG files, either on the calling thread or through a queue served by
 * one worker thread. Submit hands a surface to run, which saves and destroys it, and failures wait
 * as text until Report logs them on its caller's thread. The mutex guards the queue, busy_,
 * stopping_ and failures_, and a single condition variable announces every change to them that a
 * thread waits for.
 */
#include "render/ScreenshotWriter.h"

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "render/DrawingLibrary.h"
#include "render/PngEncoder.h"

namespace render {

namespace {

// Leaves out the picture being written, so up to three surfaces can be held at once.
constexpr size_t kMaxWaiting = 2;

}  // namespace

std::string SavePngBeneath(cairo_surface_t* surface, const std::filesystem::path& root, const std::string& relative) {
    // Cairo requires a flush before the pixels are read directly, or pending drawing could be
    // missing.
    drawing().cairo_surface_flush(surface);
    std::string reason;
    const std::string png = EncodePng(drawing().cairo_image_surface_get_data(surface), drawing().cairo_image_surface_get_width(surface),
                                      drawing().cairo_image_surface_get_height(surface),
                                      drawing().cairo_image_surface_get_stride(surface), &reason);
    if (png.empty()) return "cannot encode the picture: " + reason;
    std::error_code ec;
    if (!platform::WriteFileBeneath(root, relative, png, ec)) return ec.message();
    return {};
}

std::string SavePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // A bare "shot.png" has an empty parent, so the current directory becomes the root.
    return SavePngBeneath(surface, folder.empty() ? std::filesystem::path(".") : folder, file.filename().string());
}

ScreenshotWriter::~ScreenshotWriter() {
    // Waits for the queued pictures and logs their failures while the worker still runs.
    Report(true);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ScreenshotWriter::Submit(cairo_surface_t* surface, std::filesystem::path file) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.wait(lock, [this] { return jobs_.size() < kMaxWaiting; });
    // The surface now belongs to the worker, so the caller must neither draw on it nor destroy it.
    jobs_.push_back({surface, std::move(file)});
    changed_.notify_all();
}

bool ScreenshotWriter::Report(bool wait) {
    std::vector<std::string> failed;
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, since the last job has left it while still being written.
        if (wait) changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        failed.swap(failures_);
    }
    for (const auto& line : failed) platform::Log::Error(line);
    return failed.empty();
}

size_t ScreenshotWriter::queued() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (busy_ ? 1 : 0);
}

void ScreenshotWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping ends the loop only once the queue is empty.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the removal, so no waiter sees the job in neither place.
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        const std::string reason = SavePng(job.surface, job.file);
        drawing().cairo_surface_destroy(job.surface);
        lock.lock();
        busy_ = false;
        if (!reason.empty()) failures_.push_back("screenshot " + job.file.string() + ": " + reason);
        changed_.notify_all();
    }
}

}  // namespace render
