// The walk-throughs of docs/ (first-game.md, scenes.md) followed to the letter, so that they cannot
// drift from the host:
//   ```sh     each line runs as a shell command in a fresh folder, with the executable's folder
//             first on PATH; a run with --window is left out (there is no display here, and the
//             window draws what --screenshot draws);
//   ```json, ```lua   written to the file the paragraph above names last (it ends with ':');
//   ```text   every line must appear in the output of the commands of the block before it.
// Then the picture the walk-through describes must be there, at the screen's size.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

struct Block {
    std::string language, before, body;
};

std::vector<Block> blocksOf(const fs::path& markdown) {
    std::ifstream in(markdown);
    std::vector<Block> blocks;
    std::string line, paragraph;
    bool inside = false;
    Block block;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (!inside) {
                block = {line.substr(3), paragraph, ""};
            } else {
                blocks.push_back(block);
                paragraph.clear();
            }
            inside = !inside;
        } else if (inside) {
            block.body += line + "\n";
        } else if (line.empty()) {
            if (!paragraph.empty()) paragraph += "\n";
        } else {
            paragraph += line + " ";
        }
    }
    return blocks;
}

// The last `path` of the paragraph, which ends with ':' ("Create `a/b.txt`:", "Replace `a` with:").
std::string targetOf(const std::string& paragraph) {
    const size_t end = paragraph.find_last_not_of(" \n");
    if (end == std::string::npos || paragraph[end] != ':') return "";
    const size_t close = paragraph.rfind('`', end);
    const size_t open = close == std::string::npos || close == 0 ? std::string::npos : paragraph.rfind('`', close - 1);
    return open == std::string::npos ? "" : paragraph.substr(open + 1, close - open - 1);
}

std::pair<int, std::string> shell(const fs::path& dir, const std::string& command) {
    const std::string bin = fs::path(TAVIMOOR_EXE).parent_path().string();
    const std::string full = "cd '" + dir.string() + "' && PATH='" + bin + "':\"$PATH\" " + command + " 2>&1";
    FILE* pipe = ::popen(full.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    return {status, out};
}

struct WalkThrough {
    const char* name;
    const char* page;
    int files;            // files the page writes
    const char* picture;  // the screenshot its last run takes, 360 x 640
};

class WalkThroughs : public ::testing::TestWithParam<WalkThrough> {};

TEST_P(WalkThroughs, RunAsWritten) {
    const WalkThrough& page = GetParam();
    const fs::path doc = fs::path(TAVIMOOR_SAMPLE) / ".." / ".." / "docs" / page.page;
    const std::vector<Block> blocks = blocksOf(doc);
    ASSERT_FALSE(blocks.empty()) << doc;
    const fs::path dir = fs::path(TAVIMOOR_TMP) / (std::string("tavimoor_walk_") + page.name);
    fs::remove_all(dir);
    fs::create_directories(dir);

    std::string output;
    int commands = 0, files = 0, checks = 0;
    for (const Block& b : blocks) {
        if (b.language == "sh") {
            output.clear();
            std::istringstream lines(b.body);
            for (std::string command; std::getline(lines, command);) {
                if (command.empty() || command.find("--window") != std::string::npos) continue;
                const auto [status, out] = shell(dir, command);
                EXPECT_EQ(status, 0) << command << "\n" << out;
                output += out;
                ++commands;
            }
        } else if (b.language == "json" || b.language == "lua") {
            const std::string target = targetOf(b.before);
            ASSERT_FALSE(target.empty()) << "no file named before the block:\n" << b.body;
            const fs::path file = dir / target;
            ASSERT_TRUE(fs::is_directory(file.parent_path())) << target << ": the walk-through's folders come from its commands";
            std::ofstream(file, std::ios::binary) << b.body;
            ++files;
        } else if (b.language == "text") {
            std::istringstream lines(b.body);
            for (std::string want; std::getline(lines, want);) {
                EXPECT_NE(output.find(want + "\n"), std::string::npos) << want << "\nin:\n" << output;
                ++checks;
            }
        }
    }
    EXPECT_GE(commands, 3);
    EXPECT_EQ(files, page.files);
    EXPECT_GE(checks, 2);

    // The picture: a PNG of the 360 x 640 screen.
    std::ifstream png(dir / page.picture, std::ios::binary);
    ASSERT_TRUE(png.good()) << output;
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    const auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    EXPECT_EQ(be32(16), 360);
    EXPECT_EQ(be32(20), 640);
}

INSTANTIATE_TEST_SUITE_P(Docs, WalkThroughs,
                         ::testing::Values(WalkThrough{"FirstGame", "first-game.md", 3, "cats.png"},
                                           WalkThrough{"Scenes", "scenes.md", 3, "garden.png"}),
                         [](const ::testing::TestParamInfo<WalkThrough>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavimoor::e2e
