/*
 * Checks the picture paths scripts ask for and keeps them in one queue until Drain has a
 * FrameRenderer draw and write them. A bad path throws at the request, while a failed write shows
 * only in Drain's result.
 */
#include "render/ScreenCapture.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Resources.h"
#include "platform/widgets/Screen.h"
#include "render/FrameRenderer.h"

namespace render {

namespace {

// Main thread only, like the scripts that fill it.
std::vector<std::filesystem::path>& pending() {
    static std::vector<std::filesystem::path> requests;
    return requests;
}

}  // namespace

std::filesystem::path ScreenCapture::Request(const std::string& relativePath) {
    if (!platform::Resources::IsSafeProjectPath(relativePath))
        throw std::runtime_error("Screen.Capture: \"" + relativePath + "\" is not a relative path inside the data directory");
    // Five characters is the shortest name with something before the ending: "a.png" passes,
    // ".png" does not. The comparison is case-sensitive.
    if (relativePath.size() < 5 || relativePath.compare(relativePath.size() - 4, 4, ".png") != 0)
        throw std::runtime_error("Screen.Capture: \"" + relativePath + "\" must name a .png file");
    const std::filesystem::path data = platform::DataDirs::writablePath();
    std::filesystem::path file = data / relativePath;
    // A symbolic link inside the data directory could still lead out of it. Answered here, so the
    // script hears of it; the write itself follows no link, whatever is there by then.
    std::error_code ec;
    // The parent folder need not exist yet, so only its existing part is resolved. Both sides are
    // resolved, so a data directory that is itself reached through a link still matches. For
    // "a/b.png" rel is "a", for "b.png" it is ".", and a folder linked to a sibling of the data
    // directory gives "..", which is refused.
    const auto parent = std::filesystem::weakly_canonical(file.parent_path(), ec);
    const auto root = std::filesystem::weakly_canonical(data, ec);
    auto rel = parent.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..")
        throw std::runtime_error("Screen.Capture: \"" + relativePath + "\" leaves the data directory");
    pending().push_back(relativePath);
    return file;
}

std::vector<std::filesystem::path> ScreenCapture::TakeRequests() {
    std::vector<std::filesystem::path> out;
    out.swap(pending());
    return out;
}

size_t ScreenCapture::pendingCount() { return pending().size(); }

bool ScreenCapture::Drain(FrameRenderer& renderer, const std::function<bool()>& stop) {
    if (pending().empty()) return true;
    bool ok = true;
    // The queue is emptied before the first picture, so stopping early drops the rest instead of
    // leaving them for the next call.
    const std::vector<std::filesystem::path> requests = TakeRequests();
    for (const auto& file : requests) {
        if (stop && stop()) {
            // The index of the current file: stopping before the second of three gives 3 - 1 = 2.
            const size_t left = requests.size() - static_cast<size_t>(&file - requests.data());
            platform::Log::Warning("Screen.Capture: the run is ending; " + std::to_string(left) + " pictures not taken");
            return false;
        }
        // The write stands before ok in the condition, so one failure does not skip the later
        // pictures.
        ok = renderer.WritePngBeneath(platform::DataDirs::writablePath(), file.string(), platform::Screen::width(),
                                      platform::Screen::height()) &&
             ok;
    }
    return ok;
}

}  // namespace render
