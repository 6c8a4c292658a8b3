/*
 * Keeps a content folder in step with its source tree while the game runs. inotify events gather
 * as project paths in pending_, or as repackAll_ when a folder goes away. Once the tree has been
 * quiet for kQuiet, Poll lets apply compile the changed scripts, write single assets or pack
 * everything, and hand the changed paths to the callback. PackAll has to fill the content folder
 * before an object is made, because the constructor then rewrites the assets in the form the
 * editor kinds read.
 */
#include "app/SourceWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <lua.hpp>

#include "base/RunSettings.h"
#include "content/ResEncoder.h"
#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "script/LuaManager.h"
#include "tools/Pack.h"

namespace tavimoor::app {

namespace fs = std::filesystem;

namespace {

// IN_CLOSE_WRITE reports a file once its writer has closed it, and IN_MOVED_TO catches editors
// that save by renaming. IN_CREATE is what reveals new folders.
constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_DELETE_SELF;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Written beside the target and renamed over it, so a frame never reads half a file.
void writeFileAtomically(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // In the target's own folder, so the rename stays inside one file system, where it replaces
    // the old file in one step.
    const fs::path temporary = file.string() + ".watch-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check: the last buffered bytes are flushed here, and a full disk may
        // only show now.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, file);
}

bool isScriptModule(const std::string& projectPath) {
    return projectPath.starts_with(LuaManager::kScriptFolder) && projectPath.ends_with(LuaManager::kScriptSuffix);
}

// Compiles without running: a syntax error is caught before anything is packed.
std::string compileError(const std::string& projectPath, const std::string& source) {
    lua_State* L = luaL_newstate();
    if (L == nullptr) return "cannot create a Lua state";
    // The leading @ makes Lua treat the name as a file name, so messages read as path:line: text.
    const std::string chunkName = "@" + projectPath;
    std::string error;
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK)
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot compile " + projectPath;
    // Lua's message belongs to the state, so it has to be copied into error before this.
    lua_close(L);
    return error;
}

}  // namespace

void SourceWatch::PackAll(const fs::path& src, const fs::path& content) {
    try {
        tools::Pack({src, content, false, {}});
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("--watch: ") + e.what());
    }
}

// The tree is watched before the assets are written, so an edit made during the writing still
// arrives as an event. IN_NONBLOCK lets readEvents return at once when nothing has happened.
SourceWatch::SourceWatch(fs::path src, fs::path content, ResEncoder encoder, Changed changed)
    : src_(std::move(src)), content_(std::move(content)), encoder_(encoder), changed_(std::move(changed)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("--watch: inotify: ") + std::strerror(errno));
    addTree(src_);
    writeAssetsAsRead();
    platform::Log::Info("watch: " + src_.string() + " is packed into " + content_.string() + " on every change");
}

SourceWatch::~SourceWatch() {
    if (fd_ >= 0) close(fd_);
}

// An inotify watch covers one folder and not its subfolders, hence the recursion. Linked folders
// are not followed, which also keeps a link to a parent from looping. A folder that cannot be
// watched costs a warning and its subtree, not the run.
void SourceWatch::addTree(const fs::path& dir) {
    const int wd = inotify_add_watch(fd_, dir.c_str(), kMask);
    if (wd < 0) {
        platform::Log::Warning("watch: cannot watch " + dir.string() + ": " + std::strerror(errno));
        return;
    }
    dirs_[wd] = dir;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) addTree(entry.path());
}

// Handles edits and deletions alike: a path with no regular file in the sources has its copy
// removed from the content.
void SourceWatch::writeResource(const std::string& projectPath) {
    const fs::path target = content_ / "resources" / projectPath;
    std::error_code ec;
    if (!fs::is_regular_file(src_ / projectPath, ec)) {
        fs::remove(target, ec);
        return;
    }
    std::string bytes = readFile(src_ / projectPath);
    if (ResEncoder::IsScrambledText(projectPath) && RunSettings::ReadsScrambledContent()) bytes = encoder_.EncodeTxt(bytes);
    writeFileAtomically(target, bytes);
}

void SourceWatch::writeAssetsAsRead() {
    // Before any asset changes form: a later run must not take them for packed ones.
    writeFileAtomically(content_ / tools::kEditorFormMarker,
                        "resources/ holds the assets as the editor platform kinds read them; tavimoor pack packs them again\n");
    std::error_code ec;
    const fs::path assets = src_ / "Assets";
    // Paths are made relative to src_, so src/Assets/a/b.png is passed on as Assets/a/b.png.
    // Without an Assets folder, ec is set and the loop never starts.
    for (auto it = fs::recursive_directory_iterator(assets, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) writeResource(fs::relative(it->path(), src_).generic_string());
}

void SourceWatch::readEvents() {
    // Aligned because the events are read in place; one read can return several, each a header
    // followed by len bytes of name.
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto dir = dirs_.find(event->wd);
            // The kernel has dropped this watch, as it does after the folder is deleted. The entry
            // goes too, so dirs_ holds no dead descriptor.
            if (event->mask & IN_IGNORED) {
                if (dir != dirs_.end()) dirs_.erase(dir);
                continue;
            }
            if (dir == dirs_.end() || event->len == 0) continue;
            const fs::path path = dir->second / event->name;
            lastEvent_ = std::chrono::steady_clock::now();
            // A new event lifts the hold that a failed attempt left behind.
            waitingForEdit_ = false;
            std::error_code ec;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                // A new folder: watch it, and take what is already inside.
                addTree(path);
                // Scanned after the watch is in place: a file created in between is found by the
                // scan, by an event or by both.
                for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                    if (it->is_regular_file(ec)) pending_.insert(fs::relative(it->path(), src_).generic_string());
                continue;
            }
            if (event->mask & IN_ISDIR) {
                // A folder gone or moved: a full pack finds what is left.
                repackAll_ = true;
                continue;
            }
            pending_.insert(fs::relative(path, src_).generic_string());
        }
    }
}

// Called between frames. Each new event restarts the quiet time, so a burst of saves is applied
// once, after the last of them.
void SourceWatch::Poll() {
    readEvents();
    if ((pending_.empty() && !repackAll_) || waitingForEdit_ || std::chrono::steady_clock::now() - lastEvent_ < kQuiet) return;
    try {
        apply();
    } catch (const std::exception& e) {
        // A file that went away while it was read, say: the next change tries again.
        platform::Log::Error(std::string("watch: ") + e.what() + " (the running scripts go on)");
        // Without this the same failure would be tried and logged again on every frame.
        waitingForEdit_ = true;
    }
}

void SourceWatch::apply() {
    std::error_code ec;
    // Nothing is packed while a changed module does not compile; the change stays pending.
    for (const std::string& path : pending_) {
        // Deleted modules have nothing to compile and pass on to the packing step.
        if (!isScriptModule(path) || !fs::is_regular_file(src_ / path, ec)) continue;
        if (std::string error = compileError(path, readFile(src_ / path)); !error.empty()) {
            platform::Log::Error("watch: " + error + " (the running scripts go on)");
            waitingForEdit_ = true;  // tried again after the next change
            return;
        }
    }
    bool full = repackAll_;
    std::vector<std::string> single;
    for (const std::string& path : pending_) {
        // Assets/a.png alone is written singly; together with build.json it is covered by a full
        // pack. A path such as notes.txt matches neither branch and causes no packing.
        if (path == "build.json" || path == "bundles.json" || path.starts_with("atlases/")) full = true;
        else if (path.starts_with("Assets/")) single.push_back(path);
    }
    // Copied before the clear, since the callback gets the list after packing.
    const std::vector<std::string> changed(pending_.begin(), pending_.end());
    pending_.clear();
    repackAll_ = false;
    try {
        if (full) {
            tools::Pack({src_, content_, false, {}});
            // The full pack has just written the assets in packed form, so they are put back into
            // the form this run reads.
            writeAssetsAsRead();
        } else {
            for (const std::string& path : single) writeResource(path);
        }
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("watch: the sources were not packed: ") + e.what() + " (the running scripts go on)");
        return;
    }
    if (!full && single.empty()) return;
    // Dropped before the callback, so that what it reloads is not served from resources loaded
    // before the change.
    platform::Resources::UnloadAll();
    changed_(changed, full);
}

}  // namespace tavimoor::app
