#pragma once
// Small helpers shared by the platform tests: a log capture and a private temporary folder.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/world/World.h"

namespace platform::testing {

// Collects every log message while alive; the console is silenced meanwhile.
class LogCapture {
public:
    struct Entry {
        LogType type;
        std::string message;
        std::string stack;
    };
    LogCapture() {
        Log::SetConsoleEnabled(false);
        token_ = Log::AddListener([this](std::string_view m, std::string_view s, LogType t) {
            std::lock_guard lock(mutex_);
            entries_.push_back({t, std::string(m), std::string(s)});
        });
    }
    ~LogCapture() {
        Log::RemoveListener(token_);
        Log::SetConsoleEnabled(true);
    }
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    int count(LogType type) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [type](const Entry& e) { return e.type == type; }));
    }
    bool contains(LogType type, std::string_view text) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.type == type && e.message.find(text) != std::string::npos;
        });
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int token_ = 0;
};

// Options of a World on a simulated clock of dt seconds a frame.
inline WorldOptions Simulated(double dt, std::filesystem::path content = {}, std::filesystem::path data = {}) {
    WorldOptions o;
    o.fixedDeltaTime = dt;
    o.contentPath = std::move(content);
    o.writablePath = std::move(data);
    return o;
}

// The smallest PNG prefix that carries a header: signature and IHDR with the given size.
inline std::string PngHeader(uint32_t w, uint32_t h) {
    std::string b = "\x89PNG\r\n\x1a\n";
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

// A fresh folder under /tmp, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavimoor-platform-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // Writes a file at a path relative to the folder, creating its parents.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace platform::testing
