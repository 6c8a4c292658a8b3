/*
 * Turns the words of a command line, the command name first, into one Command value, and holds the
 * usage texts that describe them. Parse picks the branch by the first word; parseRun and parsePack
 * walk the remaining words with a Words cursor, while the other commands check the argument vector
 * directly. A single value is checked mostly where it is read, and rules that join two options
 * wait until every word has been seen, so options may come in any order. A bad word ends parsing
 * with a UsageError, so the caller gets either a complete value or an exception.
 */
#include "app/Cli.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace tavimoor::app {

namespace {

// Kept by hand beside parseRun: an option added or changed there needs its line here too, and the
// defaults named here must agree with the initial values in RunOptions.
const char* const kRunUsage =
    "usage: tavimoor run --content DIR [options]\n"
    "  --content DIR         the content directory to play (made by tavimoor pack)\n"
    "  --data DIR            the writable data directory (default $XDG_DATA_HOME/tavimoor)\n"
    "  --frames N            stop after N frames (default: when the scripts quit)\n"
    "  --dt SECONDS          simulated clock: every frame advances SECONDS, nothing sleeps\n"
    "  --platform KIND       android (default), ios, windows-player, editor-windows, editor-macos, other\n"
    "  --language NAME       device language: english, french, chinese-traditional, ... (default from LANG)\n"
    "  --app-version TEXT    the application version (default from build.json)\n"
    "  --safe-area X,Y,W,H   the screen's safe area in pixels\n"
    "  --screen W,H          the screen size in pixels (default: build.json's ScreenWidth, ScreenHeight)\n"
    "  --hot-update URL      the hot-update location (instead of build.json's)\n"
    "  --project DIR         the authoring project folder of the editor-only table reads\n"
    "  --fail-on-error       end with status 4 at the first Error, Assert or Exception message\n"
    "  --watch SRC           re-pack changed sources and reload the changed script modules in place\n"
    "                        (editor kinds and other)\n"
    "  --watch-restart       with --watch: restart the scripts on every change instead\n"
    "  --console [PORT]      evaluate Lua lines from standard input, or from 127.0.0.1:PORT (clients\n"
    "                        first send the run's token: TAVIMOOR_TOKEN, or the one shown at start)\n"
    "  --profile FILE.json   write a trace of the frame phases in the Chrome trace-event format\n"
    "  --profile-lua         with --profile: sample the script functions into the trace\n"
    "  --window              play in a desktop window with the mouse and keyboard\n"
    "  --screenshot N:FILE.png  draw frame N offscreen into a PNG (repeatable; no display needed)\n"
    "  --draw                draw every frame offscreen, saving nothing (to measure drawing)\n"
    "  --audio-out FILE.wav  write the mixed sound into a WAV file (16-bit stereo, 48000 Hz)\n"
    "exit status: 0 a normal end or the status given to Host.Application.Quit(code), 1 an error\n"
    "  escaped the frame loop, 2 bad arguments or a fatal start-up error, 3 the scripts did not\n"
    "  start, 4 --fail-on-error stopped the run, 128+N ended by signal N (Ctrl-C: 130)\n";

const char* const kPackUsage =
    "usage: tavimoor pack SRC OUT [options]\n"
    "  SRC                   the source tree: Assets/..., build.json, bundles.json, atlases/\n"
    "  OUT                   the content directory to write\n"
    "  --clean               remove OUT first\n"
    "  --sign-key FILE       sign the hot-update manifests and version file with this Ed25519 private key (PEM)\n";

const char* const kNewUsage =
    "usage: tavimoor new DIR\n"
    "  DIR                   a folder that does not exist yet or is empty: gets a minimal game source tree\n";

const char* const kSurfaceUsage =
    "usage: tavimoor surface [--annotations DIR]\n"
    "  (no options)          print the registered script surface as Markdown\n"
    "  --annotations DIR     write Lua type annotations for editors (DIR/Host.lua) and luacheck\n"
    "                        globals (DIR/.luacheckrc) of the script surface instead\n";

const char* const kPublicKeyUsage =
    "usage: tavimoor public-key FILE\n"
    "  FILE                  an Ed25519 private key (PEM), as pack --sign-key takes it: prints its public\n"
    "                        half as 64 hexadecimal digits, the value of HotUpdatePublicKey in build.json\n";

// The short list that opens the full help. A new command needs a line here, an entry in
// kCommandUsages, a branch in Parse and a place in the command lists of Parse's error messages.
const char* const kCommands =
    "usage: tavimoor COMMAND [options]\n"
    "  run --content DIR     play a content directory\n"
    "  pack SRC OUT          build a content directory from a source tree\n"
    "  new DIR               write a minimal game source tree\n"
    "  surface               print the script surface as Markdown (or editor annotations)\n"
    "  public-key FILE       print the public key of a signing key, for HotUpdatePublicKey\n"
    "  help [COMMAND]        this text, or the options of one command\n"
    "tavimoor COMMAND --help lists the options of a command.\n";

bool isHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// Each command's name with its usage text.
const std::pair<const char*, const char*> kCommandUsages[] = {
    {"run", kRunUsage}, {"pack", kPackUsage}, {"new", kNewUsage}, {"surface", kSurfaceUsage}, {"public-key", kPublicKeyUsage},
};

// Null means the name is not a command with options of its own. Parse relies on that to tell known
// commands from unknown ones; "help" is not in the table, so it gives null as well.
const char* commandUsage(const std::string& command) {
    for (const auto& [name, usage] : kCommandUsages)
        if (command == name) return usage;
    return nullptr;
}

// Decides whether the word after --console is a port. An empty word is not a number, and a sign or
// a dash makes the answer false, so a following option is left alone.
bool allDigits(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string Usage(const std::string& command) {
    // An empty or unknown name falls through to the complete text: the command list, then each
    // command's own usage after a blank line.
    if (const char* usage = commandUsage(command)) return usage;
    std::string all = kCommands;
    for (const auto& [name, usage] : kCommandUsages) all.append("\n").append(usage);
    return all;
}

namespace {

// Reads the whole of `text` as one T. from_chars ignores the locale, skips no leading space and
// takes no plus sign, and it reports a value too large for T as an error.
template <class T>
T number(const std::string& option, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use: for "12x" it yields 12 with
    // `end` at the x. Comparing `end` with the end of the text is what rejects such input.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(option + ": not a number: \"" + text + "\"");
    return value;
}

std::vector<float> numberList(const std::string& option, const std::string& text, size_t count) {
    std::vector<float> values;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // For "0,0,1280,720" the commas at 1, 3 and 8 cut the pieces "0", "0", "1280" and "720".
        // At the last piece comma is npos, and substr clamps the huge length to the rest of the
        // text. A trailing comma leaves an empty piece, which number rejects.
        values.push_back(number<float>(option, text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw UsageError(option + ": expected " + std::to_string(count) + " comma-separated numbers, got \"" + text + "\"");
    // from_chars accepts "inf" and "nan" for floating types, so the finite test is needed besides
    // the sign test. Zero passes here; a caller that needs more, such as --screen, checks it
    // itself.
    for (float v : values)
        if (!std::isfinite(v) || v < 0) throw UsageError(option + ": numbers must be finite and not negative");
    return values;
}

// A forward cursor over the arguments. It keeps a reference to the vector, which must outlive it,
// and hands out references to the vector's own strings, so they stay valid as the cursor moves.
// Call next only when done is false.
class Words {
public:
    Words(const std::vector<std::string>& args, size_t first) : args_(args), i_(first) {}
    bool done() const { return i_ >= args_.size(); }
    const std::string& next() { return args_[i_++]; }
    const std::string* peek() const { return done() ? nullptr : &args_[i_]; }
    // Takes whatever word follows as the value, even one that begins with a dash, so "--data
    // --draw" names a folder "--draw".
    const std::string& valueOf(const std::string& option) {
        if (done()) throw UsageError(option + " needs a value");
        return next();
    }

private:
    const std::vector<std::string>& args_;
    size_t i_;
};

// N:FILE.png, N a frame number from 1.
RunOptions::Screenshot parseScreenshot(const std::string& option, const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError(option + ": expected N:FILE.png, got \"" + text + "\"");
    // Splits at the first colon, so the file name may hold further colons: "5:a.png" gives frame 5
    // and the file "a.png".
    RunOptions::Screenshot shot{number<int64_t>(option, text.substr(0, colon)), text.substr(colon + 1)};
    if (shot.frame < 1) throw UsageError(option + ": the frame number must be at least 1");
    // Five characters are the least that leave something before ".png". The size test also comes
    // first because the subtraction below would wrap round for a name shorter than four.
    if (shot.file.size() < 5 || shot.file.compare(shot.file.size() - 4, 4, ".png") != 0)
        throw UsageError(option + ": the file must end in .png, got \"" + shot.file + "\"");
    return shot;
}

RunOptions parseRun(const std::vector<std::string>& args) {
    RunOptions o;
    // Starts at 1, since args[0] is the command name.
    Words w(args, 1);
    // Tells a missing --content from one given with an empty name, so that the two get different
    // messages after the loop.
    bool haveContent = false;
    while (!w.done()) {
        // Options are matched in full, with no "--name=value" form. When one is repeated the last
        // value wins, except for --screenshot, which collects them.
        const std::string& opt = w.next();
        if (opt == "--content") {
            o.content = w.valueOf(opt);
            haveContent = true;
        } else if (opt == "--data") {
            o.data = w.valueOf(opt);
            if (o.data.empty()) throw UsageError("--data: empty folder name");
        } else if (opt == "--frames") {
            o.frames = number<int64_t>(opt, w.valueOf(opt));
            if (o.frames < 0) throw UsageError("--frames must not be negative");
        } else if (opt == "--dt") {
            double dt = number<double>(opt, w.valueOf(opt));
            // Written as !(dt > 0) because a comparison with NaN is false, so NaN is refused along
            // with zero and negative numbers.
            if (!(dt > 0) || !std::isfinite(dt) || dt > 10) throw UsageError("--dt must be a number of seconds above 0 and at most 10");
            o.dt = dt;
        } else if (opt == "--platform") {
            const std::string& v = w.valueOf(opt);
            auto kind = platform::ParsePlatformKind(v);
            if (!kind) throw UsageError("--platform: unknown platform kind \"" + v + "\"");
            o.platform = *kind;
        } else if (opt == "--language") {
            o.language = w.valueOf(opt);
            // The lookup only tests the name here; the options keep the text as it was given.
            if (!platform::ParseSystemLanguage(*o.language))
                throw UsageError("--language: unknown language \"" + *o.language + "\"");
        } else if (opt == "--app-version") {
            o.appVersion = w.valueOf(opt);
        } else if (opt == "--safe-area") {
            auto v = numberList(opt, w.valueOf(opt), 4);
            o.safeArea = platform::Rect{v[0], v[1], v[2], v[3]};
        } else if (opt == "--screen") {
            auto v = numberList(opt, w.valueOf(opt), 2);
            // numberList has already refused negative numbers, but lets 0 through, which a safe
            // area may hold and a screen size may not.
            if (v[0] < 1 || v[1] < 1) throw UsageError("--screen: width and height must be at least 1");
            o.screen = platform::Vector2{v[0], v[1]};
        } else if (opt == "--hot-update") {
            o.hotUpdateUrl = w.valueOf(opt);
        } else if (opt == "--project") {
            o.project = w.valueOf(opt);
            if (o.project.empty()) throw UsageError("--project: empty folder name");
        } else if (opt == "--fail-on-error") {
            o.failOnError = true;
        } else if (opt == "--watch-restart") {
            o.watchRestart = true;
        } else if (opt == "--watch") {
            o.watch = w.valueOf(opt);
            if (o.watch.empty()) throw UsageError("--watch: empty folder name");
        } else if (opt == "--console") {
            o.console = true;
            // The port is optional: a number right after the option is the port.
            if (const std::string* port = w.peek(); port != nullptr && allDigits(*port)) {
                // Read as 32 bits and checked before narrowing: 65536 cast straight to uint16_t
                // would become port 0. A value of 0 is kept, and lets the console take a free
                // port.
                const auto value = number<uint32_t>(opt, w.next());
                if (value > 65535) throw UsageError("--console: port " + std::to_string(value) + " is above 65535");
                o.consolePort = static_cast<uint16_t>(value);
            }
        } else if (opt == "--profile") {
            o.profile = w.valueOf(opt);
            if (o.profile.empty()) throw UsageError("--profile: empty file name");
        } else if (opt == "--profile-lua") {
            o.profileLua = true;
        } else if (opt == "--window") {
            o.window = true;
        } else if (opt == "--draw") {
            o.draw = true;
        } else if (opt == "--screenshot") {
            o.screenshots.push_back(parseScreenshot(opt, w.valueOf(opt)));
        } else if (opt == "--audio-out") {
            o.audioOut = w.valueOf(opt);
            if (o.audioOut.empty()) throw UsageError("--audio-out: empty file name");
        } else {
            throw UsageError("run: unknown option \"" + opt + "\"");
        }
    }
    if (!haveContent) throw UsageError("run: --content DIR is required");
    // Waits for the end of the loop because --frames may come after --screenshot. With frames at 0
    // the run has no fixed end, so the check does not apply: "--frames 10" refuses frame 11 and
    // accepts frame 10.
    for (const auto& shot : o.screenshots)
        if (o.frames > 0 && shot.frame > o.frames)
            throw UsageError("--screenshot: frame " + std::to_string(shot.frame) + " comes after the last frame (" +
                             std::to_string(o.frames) + ")");
    if (o.content.empty()) throw UsageError("--content: empty folder name");
    if (o.profileLua && o.profile.empty()) throw UsageError("--profile-lua needs --profile FILE.json");
    if (o.watchRestart && o.watch.empty()) throw UsageError("--watch-restart: only with --watch SRC");
    // Also needs the final platform, since --platform may follow --watch. Without --platform the
    // kind tested is the default, Android.
    if (!o.watch.empty() && platform::IsDevicePlatform(o.platform))
        throw UsageError("--watch: only for the editor platform kinds and other (give --platform)");
    return o;
}

PackOptions parsePack(const std::vector<std::string>& args) {
    PackOptions o;
    std::vector<std::string> positional;
    Words w(args, 1);
    while (!w.done()) {
        const std::string& word = w.next();
        if (word == "--clean") {
            o.clean = true;
        } else if (word == "--sign-key") {
            o.signKey = w.valueOf(word);
        } else if (word.size() > 1 && word[0] == '-') {
            throw UsageError("pack: unknown option \"" + word + "\"");
        } else {
            positional.push_back(word);
        }
    }
    // SRC and OUT are told apart by their order alone; options may stand before, between or after
    // them.
    if (positional.size() != 2) throw UsageError("pack: expected SRC and OUT folders");
    o.src = positional[0];
    o.out = positional[1];
    if (o.src.empty() || o.out.empty()) throw UsageError("pack: empty folder name");
    return o;
}

// The one file or folder name of `new` and `public-key`.
std::string singleName(const std::vector<std::string>& args, const char* what) {
    // The count includes the command itself, so 2 means exactly one name. The empty test must stay
    // ahead of the next line, which reads the first character.
    if (args.size() != 2 || args[1].empty()) throw UsageError(args[0] + ": expected one " + what);
    if (args[1][0] == '-') throw UsageError(args[0] + ": unknown option \"" + args[1] + "\"");
    return args[1];
}

}  // namespace

Command Parse(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("missing command: run, pack, new, surface or public-key");
    const std::string& cmd = args[0];
    // Looked at before the command's own parser runs, so that "run --help" shows the options
    // instead of failing for want of --content. The scan does not know which words are values:
    // "run --data --help" asks for help too.
    if (commandUsage(cmd) != nullptr) {
        // "--help" anywhere among a command's words asks for its options.
        for (size_t i = 1; i < args.size(); ++i)
            if (isHelp(args[i])) return HelpRequest{cmd};
    }
    if (cmd == "run") return parseRun(args);
    if (cmd == "pack") return parsePack(args);
    if (cmd == "new") return NewOptions{singleName(args, "folder name")};
    if (cmd == "public-key") return PublicKeyRequest{singleName(args, "key file")};
    if (cmd == "surface") {
        if (args.size() == 1) return SurfaceRequest{};
        // args[1] exists because the single-word case has returned above. The word is checked
        // before the count, so a misspelt option is named in the error rather than reported as a
        // missing folder.
        if (args[1] != "--annotations") throw UsageError("surface: unknown option \"" + args[1] + "\"");
        if (args.size() != 3 || args[2].empty()) throw UsageError("surface: --annotations takes one folder");
        return SurfaceRequest{args[2]};
    }
    if (isHelp(cmd) || cmd == "help") {
        if (args.size() > 2) throw UsageError("help: expected at most one command");
        if (args.size() == 2 && commandUsage(args[1]) == nullptr) throw UsageError("help: unknown command \"" + args[1] + "\"");
        // An empty name asks for the usage of every command. "tavimoor --help" and "tavimoor help"
        // both end here with one word.
        return HelpRequest{args.size() == 2 ? args[1] : ""};
    }
    throw UsageError("unknown command \"" + cmd + "\" (commands: run, pack, new, surface, public-key, help)");
}

}  // namespace tavimoor::app
