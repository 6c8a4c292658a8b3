// A fresh folder of its own for one benchmark program, made with mkdtemp under $TMPDIR (or /tmp)
// and removed with everything in it when the object goes. Two checkouts benchmarking at once on
// one machine therefore never share or remove each other's files.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavimoor::bench {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        const char* env = std::getenv("TMPDIR");
        std::string pattern = env != nullptr && *env != '\0' ? env : "/tmp";
        if (pattern.back() != '/') pattern += '/';
        pattern += prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tavimoor::bench
