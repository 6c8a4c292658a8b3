#include "app/Cli.h"

#include <charconv>
#include <cmath>

namespace tavimoor::app {

const char* const kUsage =
    "usage: tavimoor run --content DIR [--data DIR] [--frames N] [--dt SECONDS] [--platform KIND]\n"
    "                    [--language NAME] [--app-version TEXT] [--safe-area X,Y,W,H] [--screen W,H]\n"
    "                    [--hot-update URL] [--project DIR] [--window] [--screenshot N:FILE.png]...\n"
    "       tavimoor pack SRC OUT [--clean] [--sign-key FILE]\n"
    "KIND: android (default), ios, windows-player, editor-windows, editor-macos, other\n";

namespace {

template <class T>
T number(const std::string& option, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(option + ": not a number: \"" + text + "\"");
    return value;
}

std::vector<float> numberList(const std::string& option, const std::string& text, size_t count) {
    std::vector<float> values;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        values.push_back(number<float>(option, text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw UsageError(option + ": expected " + std::to_string(count) + " comma-separated numbers, got \"" + text + "\"");
    for (float v : values)
        if (!std::isfinite(v) || v < 0) throw UsageError(option + ": numbers must be finite and not negative");
    return values;
}

class Words {
public:
    Words(const std::vector<std::string>& args, size_t first) : args_(args), i_(first) {}
    bool done() const { return i_ >= args_.size(); }
    const std::string& next() { return args_[i_++]; }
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
    RunOptions::Screenshot shot{number<int64_t>(option, text.substr(0, colon)), text.substr(colon + 1)};
    if (shot.frame < 1) throw UsageError(option + ": the frame number must be at least 1");
    if (shot.file.size() < 5 || shot.file.compare(shot.file.size() - 4, 4, ".png") != 0)
        throw UsageError(option + ": the file must end in .png, got \"" + shot.file + "\"");
    return shot;
}

RunOptions parseRun(const std::vector<std::string>& args) {
    RunOptions o;
    Words w(args, 1);
    bool haveContent = false;
    while (!w.done()) {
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
            if (!(dt > 0) || !std::isfinite(dt) || dt > 10) throw UsageError("--dt must be a number of seconds above 0 and at most 10");
            o.dt = dt;
        } else if (opt == "--platform") {
            const std::string& v = w.valueOf(opt);
            auto kind = platform::ParsePlatformKind(v);
            if (!kind) throw UsageError("--platform: unknown platform kind \"" + v + "\"");
            o.platform = *kind;
        } else if (opt == "--language") {
            o.language = w.valueOf(opt);
            if (!platform::ParseSystemLanguage(*o.language))
                throw UsageError("--language: unknown language \"" + *o.language + "\"");
        } else if (opt == "--app-version") {
            o.appVersion = w.valueOf(opt);
        } else if (opt == "--safe-area") {
            auto v = numberList(opt, w.valueOf(opt), 4);
            o.safeArea = platform::Rect{v[0], v[1], v[2], v[3]};
        } else if (opt == "--screen") {
            auto v = numberList(opt, w.valueOf(opt), 2);
            if (v[0] < 1 || v[1] < 1) throw UsageError("--screen: width and height must be at least 1");
            o.screen = platform::Vector2{v[0], v[1]};
        } else if (opt == "--hot-update") {
            o.hotUpdateUrl = w.valueOf(opt);
        } else if (opt == "--project") {
            o.project = w.valueOf(opt);
            if (o.project.empty()) throw UsageError("--project: empty folder name");
        } else if (opt == "--window") {
            o.window = true;
        } else if (opt == "--screenshot") {
            o.screenshots.push_back(parseScreenshot(opt, w.valueOf(opt)));
        } else {
            throw UsageError("run: unknown option \"" + opt + "\"");
        }
    }
    if (!haveContent) throw UsageError("run: --content DIR is required");
    for (const auto& shot : o.screenshots)
        if (o.frames > 0 && shot.frame > o.frames)
            throw UsageError("--screenshot: frame " + std::to_string(shot.frame) + " comes after the last frame (" +
                             std::to_string(o.frames) + ")");
    if (o.content.empty()) throw UsageError("--content: empty folder name");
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
    if (positional.size() != 2) throw UsageError("pack: expected SRC and OUT folders");
    o.src = positional[0];
    o.out = positional[1];
    if (o.src.empty() || o.out.empty()) throw UsageError("pack: empty folder name");
    return o;
}

}  // namespace

Command Parse(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("missing command: run or pack");
    const std::string& cmd = args[0];
    if (cmd == "run") return parseRun(args);
    if (cmd == "pack") return parsePack(args);
    if (cmd == "--help" || cmd == "-h" || cmd == "help") return HelpRequest{};
    throw UsageError("unknown command \"" + cmd + "\"");
}

}  // namespace tavimoor::app
