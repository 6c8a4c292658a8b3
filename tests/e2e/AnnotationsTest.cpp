// What `tavimoor surface --annotations` and `tavimoor new` give editors and the linter: the
// annotations are valid Lua describing the registered surface, and luacheck fed the generated
// globals passes the sample park and reports a misspelt host member.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

struct Tool {
    int status = -1;
    std::string output;  // standard output and standard error
};

// A program on PATH with its arguments (test paths, single-quoted).
Tool runTool(const std::string& program, const std::vector<std::string>& args) {
    std::string command = program;
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>&1";
    Tool t;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return t;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) t.output.append(buf, n);
    const int status = pclose(pipe);
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The park's callbacks take arguments they do not all use, and some lines are long: style the
// linter may report, not what these tests are about.
const std::vector<std::string> kLintStyle = {"--formatter", "plain", "--no-unused-args", "--no-max-line-length"};

// The park's script modules, copied so a test may change one.
std::vector<std::string> copyParkScripts(const fs::path& to) {
    fs::create_directories(to);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVIMOOR_SAMPLE) / "Assets/LuaScript")) {
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
        files.push_back((to / entry.path().filename()).string());
    }
    return files;
}

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = readFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    writeFile(file, text);
}

TEST(Annotations, DescribeTheRegisteredSurfaceAsValidLua) {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / "annotations_text";
    fs::remove_all(dir);
    const Result r = RunTavimoor({"surface", "--annotations", dir.string()});
    ASSERT_EQ(r.status, 0) << r.Text();
    const Tool compiled = runTool("luac5.3", {"-p", (dir / "Host.lua").string(), (dir / ".luacheckrc").string()});
    EXPECT_EQ(compiled.status, 0) << compiled.output;

    const std::string types = readFile(dir / "Host.lua");
    // One case per kind of registration: bases, static property, argument of a host type,
    // optional argument, result, constructor overloads, enumeration values, nested type,
    // metamethod, hand-written function.
    for (const char* expected : {
             "---@class Host.AdmobScript : Host.Component\n",
             "---@field Instance Host.AdmobScript static, read-only\n",
             "---@param p1 userdata\n---@param p2 Host.AdmobScript.AdErrorEventArgs\nfunction Host.AdmobScript:HandleRewardedAdFailedToLoad(p1, p2) end\n",
             "---@param p1 string\n---@param p2? number\n---@return boolean\nfunction Host.Animation:CrossFade(p1, p2) end\n",
             "---@class Host.UIManager.sUIInfo\n---@overload fun(p1: string, p2: string, p3: Host.UIManager.eCanvasLayer): Host.UIManager.sUIInfo\n",
             "---@enum Host.UIManager.eCanvasLayer\nHost.UIManager.eCanvasLayer = {\n    Bottom = 1,\n    Middle = 2,\n    Top = 3,\n}\n",
             "---@operator add(Host.TimeSpan): Host.DateTime\n",
             "---@field CanvasLayer Host.UIManager.eCanvasLayer\n",
         }) {
        EXPECT_NE(types.find(expected), std::string::npos) << expected;
    }

    // Every registered type has its table: the file runs in plain Lua and builds Host.
    const Tool loaded = runTool("lua5.3", {"-e", "dofile(\"" + (dir / "Host.lua").string() +
                                                     "\") assert(Host.UIManager.eCanvasLayer.Top == 3) "
                                                     "assert(type(Host.TweenKit.EaseType) == \"table\")"});
    EXPECT_EQ(loaded.status, 0) << loaded.output;
}

TEST(Annotations, LuacheckPassesTheParkAndReportsMisspeltHostMembers) {
    const fs::path root = fs::path(TAVIMOOR_TMP) / "annotations_lint";
    fs::remove_all(root);
    ASSERT_EQ(RunTavimoor({"surface", "--annotations", (root / "types").string()}).status, 0);
    std::vector<std::string> args = {"--config", (root / "types/.luacheckrc").string()};
    args.insert(args.end(), kLintStyle.begin(), kLintStyle.end());
    const std::vector<std::string> park = copyParkScripts(root / "park");
    std::vector<std::string> all = args;
    all.insert(all.end(), park.begin(), park.end());
    const Tool clean = runTool("luacheck", all);
    EXPECT_EQ(clean.status, 0) << clean.output;

    struct Case {
        const char* module;
        const char* from;
        const char* to;
        const char* reported;
    };
    // A misspelt type, static function, method of an instance, and an assignment to a member
    // that scripts may only read; each through the module's `local Host = Host`.
    const Case cases[] = {
        {"LuaMain.lua.txt", "Host.UIManager.Instance", "Host.UIManger.Instance", "UIManger"},
        {"LuaMain.lua.txt", "Host.Logger.Log(", "Host.Logger.Lgo(", "Logger.Lgo"},
        {"LuaMain.lua.txt", "Host.LuaManager.Instance:AfterInitAllCode()", "Host.LuaManager.Instance:AfterInitAllCod()",
         "LuaManager.Instance.AfterInitAllCod"},
        {"LuaMain.lua.txt", "Host.LuaManager.Instance:AfterInitAllCode()",
         "Host.LuaManager.Instance:AfterInitAllCode() Host.GameMain.Instance = nil", "GameMain.Instance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const fs::path file = root / "park" / c.module;
        copyParkScripts(root / "park");
        replaceIn(file, c.from, c.to);
        std::vector<std::string> one = args;
        one.push_back(file.string());
        const Tool lint = runTool("luacheck", one);
        EXPECT_NE(lint.status, 0) << lint.output;
        EXPECT_NE(lint.output.find(c.reported), std::string::npos) << lint.output;
    }
}

TEST(Annotations, ANewProjectCarriesTheEditorAndLinterSettings) {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / "annotations_new";
    fs::remove_all(dir);
    const Result made = RunTavimoor({"new", dir.string()});
    ASSERT_EQ(made.status, 0) << made.Text();
    const fs::path fresh = fs::path(TAVIMOOR_TMP) / "annotations_new_types";
    fs::remove_all(fresh);
    ASSERT_EQ(RunTavimoor({"surface", "--annotations", fresh.string()}).status, 0);

    EXPECT_NE(readFile(dir / ".luarc.json").find("\"workspace.library\": [\"annotations\"]"), std::string::npos);
    EXPECT_EQ(readFile(dir / "annotations/Host.lua"), readFile(fresh / "Host.lua"));
    EXPECT_EQ(readFile(dir / ".luacheckrc"), readFile(fresh / ".luacheckrc"));

    // The tree's own modules pass with its settings; a misspelt member in one of them does not.
    const fs::path main = dir / "Assets/LuaScript/LuaMain.lua.txt";
    const std::vector<std::string> lint = {"--formatter", "plain", "--config", (dir / ".luacheckrc").string(), main.string(),
                                           (dir / "Assets/LuaScript/game.Cats.lua.txt").string(),
                                           (dir / "Assets/LuaScript/CfgTextLanguage.lua.txt").string()};
    const Tool clean = runTool("luacheck", lint);
    EXPECT_EQ(clean.status, 0) << clean.output;
    writeFile(main, readFile(main) + "\nHost.Logger.LogWarnign(\"x\")\n");
    const Tool misspelt = runTool("luacheck", lint);
    EXPECT_NE(misspelt.status, 0) << misspelt.output;
    EXPECT_NE(misspelt.output.find("Logger.LogWarnign"), std::string::npos) << misspelt.output;
}

}  // namespace
}  // namespace tavimoor::e2e
