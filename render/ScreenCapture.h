#pragma once
// Screenshots asked for by scripts: a request names a PNG file inside the run's data directory and
// is taken after the current frame, once layout has run (mid-frame the tree may be half updated).
// The requests are a process-wide queue of the running World; whoever runs the frame loop drains
// it after every frame.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace render {

class FrameRenderer;

class ScreenCapture {
public:
    // Queues a capture to `relativePath` under the data directory. The path must be relative, stay
    // inside the directory ('/'-separated, no "..", "." or empty segments) and end in ".png";
    // anything else throws std::runtime_error. Returns the file that will be written.
    static std::filesystem::path Request(const std::string& relativePath);
    // The pending requests, as paths relative to the data directory.
    static std::vector<std::filesystem::path> TakeRequests();
    static size_t pendingCount();
    // Takes every pending capture with renderer at the screen's size; false when one failed. When
    // `stop` answers true between two pictures, the rest are dropped with a warning.
    static bool Drain(FrameRenderer& renderer, const std::function<bool()>& stop = {});
};

}  // namespace render
