// settings-doc: the build.json part of docs/content.md, made from the key table the host reads
// build.json with (base/BuildSettings.cpp), so the documentation cannot drift from the code.
//   settings-doc FILE          rewrites the generated parts of FILE
//   settings-doc --check FILE  exits with status 1 when FILE's generated parts are not what it would write
// The parts lie between marker comments; everything around them is left as it is.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/BuildSettings.h"
#include "tools/NewProject.h"

namespace {

using tavimoor::BuildSettings;

struct Part {
    std::string_view name;  // in the markers
    std::string text;
};

// A table cell holds one line and no column separator.
std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

std::string keyTable() {
    std::string table = "| Key | Type | Default | Meaning |\n|---|---|---|---|\n";
    for (const BuildSettings::KeyDescription& k : BuildSettings::Describe())
        table += "| `" + k.name + "` | " + cell(k.type) + " | `" + cell(k.defaultValue) + "` | " + cell(k.meaning) + " |\n";
    return table;
}

// What `tavimoor new` writes, with one fixed key in place of the fresh one it draws.
std::string example() {
    return "```json\n" + tavimoor::tools::NewBuildSettings("q8ZrW2xKc4TmB7nYd1LpV6sH").ToJson() + "```\n";
}

// The part's text replaces the lines between its two marker lines.
std::string withPart(const std::string& doc, const Part& part) {
    const std::string begin = "<!-- " + std::string(part.name) + ": generated from base/BuildSettings.cpp by `make settings-doc` -->";
    const std::string end = "<!-- end of " + std::string(part.name) + " -->";
    const size_t from = doc.find(begin + "\n");
    if (from == std::string::npos) throw std::runtime_error("no line " + begin);
    const size_t at = from + begin.size() + 1;
    const size_t to = doc.find(end + "\n", at);
    if (to == std::string::npos) throw std::runtime_error("no line " + end + " after " + begin);
    return doc.substr(0, at) + part.text + doc.substr(to);
}

std::string generated(std::string doc) {
    for (const Part& part : {Part{"build.json keys", keyTable()}, Part{"build.json example", example()}})
        doc = withPart(doc, part);
    return doc;
}

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fputs("usage: settings-doc [--check] docs/content.md\n", stderr);
        return 2;
    }
    const std::string file = argv[argc - 1];
    try {
        const std::string doc = readAll(file);
        const std::string made = generated(doc);
        if (check) {
            if (made == doc) return 0;
            std::fprintf(stderr, "settings-doc: the build.json keys in %s are not those of base/BuildSettings.cpp; "
                                 "run `make settings-doc`\n", file.c_str());
            return 1;
        }
        if (made != doc) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << made;
            if (!out.flush()) throw std::runtime_error("cannot write " + file);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings-doc: %s: %s\n", file.c_str(), e.what());
        return 2;
    }
}
