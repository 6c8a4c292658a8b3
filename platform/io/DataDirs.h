#pragma once
// The run's folders: the content directory (packaged resources in resources/, the packaged data
// directory data/) and the writable data directory (--data). Set on the current World.
#include <filesystem>

namespace platform {

class DataDirs {
public:
    // The writable data directory, created (with its parents) the first time it is asked for.
    // Throws std::logic_error when none was set.
    static const std::filesystem::path& writablePath();
    // The same path without creating anything (for code that must not touch the disk).
    static const std::filesystem::path& writablePathNoCreate();
    // Moves the settings store along: the store of the old folder is closed and its unsaved
    // changes are dropped.
    static void SetWritablePath(std::filesystem::path path);

    // <content>/data: the packaged bundles and the packaged manifest bundle.
    static std::filesystem::path packagedDataPath();
    // <content>/resources: the packaged resources.
    static std::filesystem::path resourcesPath();
    static const std::filesystem::path& contentPath();
    // Setting the content path also roots the packaged resources at <content>/resources.
    static void SetContentPath(std::filesystem::path path);

    // The authoring project's folder, when there is one (editor runs); empty otherwise.
    static const std::filesystem::path& projectPath();
    static void SetProjectPath(std::filesystem::path path);
};

}  // namespace platform
