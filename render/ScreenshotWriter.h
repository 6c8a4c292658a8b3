#pragma once
// Saving drawn frames as PNG files. SavePng encodes and writes on the calling thread;
// ScreenshotWriter does the same on a thread of its own, so that the frame loop only draws.
// Both write the same bytes (PngEncoder.h): which thread encoded a picture never shows in it.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>

namespace render {

// Encodes the image surface and writes it to `relative` below the folder `root` through folder
// handles (platform::WriteFileBeneath: no symbolic link below root is followed, and the bytes are
// renamed into place, so a reader never sees half a picture). Empty on success, else the reason.
std::string SavePngBeneath(cairo_surface_t* surface, const std::filesystem::path& root, const std::string& relative);
// The same for a file named by the user (a --screenshot path): below its own folder.
std::string SavePng(cairo_surface_t* surface, const std::filesystem::path& file);

class ScreenshotWriter {
public:
    ScreenshotWriter() = default;
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;
    // Writes whatever is still queued (failures go to the log).
    ~ScreenshotWriter();

    // Queues surface (this takes it over) to be saved to file. At most two pictures wait: a
    // third waits here until the writer has taken one, so a flood of pictures is paced to the
    // writer instead of filling memory.
    void Submit(cairo_surface_t* surface, std::filesystem::path file);
    // Logs, as errors, the pictures that failed since the last call; with wait, first waits until
    // every queued picture is written. False when one failed.
    bool Report(bool wait);
    size_t queued() const;

private:
    struct Job {
        cairo_surface_t* surface;
        std::filesystem::path file;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<std::string> failures_;
    std::thread thread_;
};

}  // namespace render
