#include "render/ScreenshotWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "render/DrawingLibrary.h"
#include "render/PngEncoder.h"

namespace render {

namespace {

constexpr size_t kMaxWaiting = 2;

std::string writeFile(const std::filesystem::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return reason;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

std::string SavePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    drawing().cairo_surface_flush(surface);
    std::string reason;
    const std::string png = EncodePng(drawing().cairo_image_surface_get_data(surface), drawing().cairo_image_surface_get_width(surface),
                                      drawing().cairo_image_surface_get_height(surface),
                                      drawing().cairo_image_surface_get_stride(surface), &reason);
    if (png.empty()) return "cannot encode the picture: " + reason;
    const std::filesystem::path part = file.string() + ".part";
    reason = writeFile(part, png);
    std::error_code ec;
    if (reason.empty()) {
        std::filesystem::rename(part, file, ec);
        if (ec) reason = ec.message();
    }
    if (!reason.empty()) std::filesystem::remove(part, ec);
    return reason;
}

ScreenshotWriter::~ScreenshotWriter() {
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
    jobs_.push_back({surface, std::move(file)});
    changed_.notify_all();
}

bool ScreenshotWriter::Report(bool wait) {
    std::vector<std::string> failed;
    {
        std::unique_lock lock(mutex_);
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
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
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
