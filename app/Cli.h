#pragma once
// Command-line parsing for `tavimoor run` and `tavimoor pack`. Parsing only checks the words;
// the commands themselves check the folders they are given.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/io/Device.h"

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
    bool failOnError = false;  // end at the first Error, Assert or Exception message
    std::string watch;  // source tree re-packed on change; empty: no watching
    bool watchRestart = false;  // every change restarts the scripts instead of reloading modules in place
    bool console = false;
    std::optional<uint16_t> consolePort;  // loopback port of the console; none: standard input
    std::string profile;  // trace file; empty: no profiling
    bool profileLua = false;  // sample script functions into the trace too
    bool window = false;  // --window: a desktop window with mouse and keyboard
    bool draw = false;  // --draw: draw every frame headless, saving nothing
    struct Screenshot {
        int64_t frame = 0;  // taken after this frame (1 is the first)
        std::string file;
    };
    std::vector<Screenshot> screenshots;  // --screenshot N:FILE.png, repeatable
    std::string audioOut;  // --audio-out FILE.wav: the mix goes there instead of a device
};

struct PackOptions {
    std::string src;
    std::string out;
    bool clean = false;
    std::string signKey;  // Ed25519 private key (PEM) for the hot-update manifest; empty: unsigned
};

struct NewOptions {
    std::string dir;
};

// Usage of one command ("run", "pack", "new", ...), or of all of them (empty).
struct HelpRequest {
    std::string command;
};

// `tavimoor surface`: the registered script surface as Markdown on standard output.
// With --annotations DIR: Lua type annotations (DIR/Host.lua) and luacheck globals
// (DIR/.luacheckrc) instead.
struct SurfaceRequest {
    std::string annotationsDir;
};

// `tavimoor public-key FILE`: the public half of an Ed25519 signing key (PEM), as the 64 hexadecimal
// digits build.json's HotUpdatePublicKey takes.
struct PublicKeyRequest {
    std::string keyFile;
};

using Command = std::variant<RunOptions, PackOptions, NewOptions, HelpRequest, SurfaceRequest, PublicKeyRequest>;

// A usage error: one line, naming the cause.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Command Parse(const std::vector<std::string>& args);

// The usage of every command, or the options of one ("run", "pack", "new", ...), one line each.
std::string Usage(const std::string& command = "");

// The exit statuses of `tavimoor` (the scripts may choose any other through Application.Quit).
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnhandledError = 1;  // an error escaped the frame loop
inline constexpr int kExitUsage = 2;           // bad arguments or a fatal start-up error
inline constexpr int kExitBootFailed = 3;      // the scripts did not start
inline constexpr int kExitFailOnError = 4;     // --fail-on-error saw an Error, Assert or Exception
// Interrupted by a signal: 128 + its number, as shells report it (SIGINT 130, SIGTERM 143).

}  // namespace tavimoor::app
