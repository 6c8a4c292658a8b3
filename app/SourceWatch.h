#pragma once
// `run --watch SRC`: keeps the content directory in step with a source tree while the game runs.
// inotify reports changes (no polling of the files); once the tree has been quiet for a moment the
// changed files are packed into the content directory and the change callback decides what the
// scripts do about them (reload modules in place, or restart). A changed script module that does not compile stops that: the running
// scripts go on, the reason is logged, and the change waits for the next edit.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/ResEncoder.h"

namespace tavimoor::app {

class SourceWatch {
public:
    // Packs all of SRC into CONTENT (as `tavimoor pack SRC CONTENT`); throws std::runtime_error
    // with a one-line reason when that fails. Call before the content directory is opened.
    static void PackAll(const std::filesystem::path& src, const std::filesystem::path& content);

    // Starts watching SRC. Every asset of SRC is written as the editor platform kinds read it: a
    // packaged resource (they read no bundles), its text plain unless the run reads texts
    // scrambled, then with `encoder`. `changed` runs after each re-pack with the project paths
    // written (relative to SRC, '/'-separated) and whether the whole tree was packed again (a
    // build setting, the bundles or the atlases changed, or a folder went).
    using Changed = std::function<void(const std::vector<std::string>& paths, bool wholeTree)>;
    SourceWatch(std::filesystem::path src, std::filesystem::path content, ResEncoder encoder, Changed changed);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    // Between frames: reads what inotify reported and applies the changes once SRC was quiet for
    // kQuiet.
    void Poll();

    static constexpr std::chrono::milliseconds kQuiet{150};

private:
    void addTree(const std::filesystem::path& dir);
    void readEvents();
    void apply();
    void writeAssetsAsRead();
    // SRC/<projectPath> to resources/, or its removal there when it is gone.
    void writeResource(const std::string& projectPath);

    std::filesystem::path src_, content_;
    const ResEncoder encoder_;
    Changed changed_;
    int fd_ = -1;
    std::map<int, std::filesystem::path> dirs_;  // watch descriptor -> folder
    std::set<std::string> pending_;              // changed paths relative to SRC, '/'-separated
    std::chrono::steady_clock::time_point lastEvent_;
    bool waitingForEdit_ = false;  // a changed module did not compile
    bool repackAll_ = false;       // a folder went away
};

}  // namespace tavimoor::app
