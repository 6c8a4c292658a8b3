#pragma once
// Command-line parsing for `tavimoor run` and `tavimoor pack`. Parsing only checks the words;
// the commands themselves check the folders they are given.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/Device.h"
#include "platform/Math.h"

namespace tavimoor::app {

struct RunOptions {
    std::string content;
    std::string data;  // empty: the per-user default
    int64_t frames = 0;  // 0: until the scripts quit
    std::optional<double> dt;  // simulated clock
    platform::PlatformKind platform = platform::PlatformKind::Android;
    std::optional<std::string> language;  // device language name; default from LANG
    std::optional<std::string> appVersion;
    std::optional<platform::Rect> safeArea;
    std::optional<platform::Vector2> screen;
    std::optional<std::string> hotUpdateUrl;
    std::string project;  // the authoring project's folder, for the editor-only table reads
    bool window = false;  // --window: a desktop window with mouse and keyboard
    struct Screenshot {
        int64_t frame = 0;  // taken after this frame (1 is the first)
        std::string file;
    };
    std::vector<Screenshot> screenshots;  // --screenshot N:FILE.png, repeatable
};

struct PackOptions {
    std::string src;
    std::string out;
    bool clean = false;
    std::string signKey;  // Ed25519 private key (PEM) for the hot-update manifest; empty: unsigned
};

struct HelpRequest {};

using Command = std::variant<RunOptions, PackOptions, HelpRequest>;

// A usage error: one line, naming the cause.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Command Parse(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace tavimoor::app
