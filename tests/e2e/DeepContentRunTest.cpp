// The whole program on content nested far deeper than any real document, placed in the content
// directory after the pack (which refuses such sources): the run reports the file, as for any
// malformed one, and goes on to its normal end; it never dies of a stack overflow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace tavimoor::e2e {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kTooDeep = ": JSON nested deeper than 512 levels";

TEST(DeepContentRun, TheRunNamesTheFileInsteadOfCrashing) {
    const std::string arrays = repeat("[", 100000) + repeat("]", 100000);
    const std::string objects =
        repeat(R"({"name": "o", "children": [)", 30000) + "{}" + repeat("]}", 30000);
    // Each case: a file put into the content, the script that meets it, and what the log must say.
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        std::string script;
        int status;
        std::string line;
    };
    const std::string tryThis = R"(
LuaMain = { InitAndRun = function()
    local ok, err = pcall(function() %s end)
    Host.Logger.Log("outcome: " .. tostring(ok) .. " " .. tostring(err))
    Host.Application.Quit(0)
end })";
    const auto script = [&](const std::string& body) {
        std::string s = tryThis;
        s.replace(s.find("%s"), 2, body);
        return s;
    };
    const std::vector<Case> cases = {
        {"a template 30,000 objects deep", "Assets/UI/Deep.prefab", objects,
         script("Host.Object.Instantiate(Host.ResourceManager.LoadTemplate('Assets/UI/Deep.prefab'))"), 0,
         "template Assets/UI/Deep.prefab" + kTooDeep},
        {"a field value 100,000 deep", "Assets/UI/Field.prefab",
         R"({"name": "o", "components": [{"type": "Image", "fields": {"color": )" + arrays + "}}]}",
         script("Host.Object.Instantiate(Host.ResourceManager.LoadTemplate('Assets/UI/Field.prefab'))"), 0,
         "template Assets/UI/Field.prefab" + kTooDeep},
        {"skeleton data 100,000 deep", "Assets/Spine/Deep.bytes", R"({"bones": )" + arrays + "}",
         script("Host.SkeletonData.Parse(Host.ResourceManager.LoadText('Assets/Spine/Deep.bytes').text)"), 0,
         "skeleton data" + kTooDeep},
        {"a hierarchy chained by the script", "", "",
         script(R"(local last = Host.GameObject('root')
                   for i = 1, 100000 do
                       local next = Host.GameObject('o')
                       next.transform:SetParent(last.transform)
                       last = next
                   end)"),
         0, "the hierarchy would be deeper than 512 levels"},
        {"the boot scene 100,000 deep", "Assets/Scenes/InitData.scene.json",
         R"({"objects": [)" + repeat(R"({"children": [)", 100000) + repeat("]}", 100000) + "]}",
         "LuaMain = { InitAndRun = function() end }", 0, "Assets/Scenes/InitData.scene.json" + kTooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p("deep_content_" + std::to_string(&c - cases.data()));
        p.Write("Assets/LuaScript/LuaMain.lua.txt", c.script);
        ASSERT_EQ(p.Pack().status, 0);
        if (!c.file.empty()) {
            const auto file = p.content / "resources" / c.file;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << c.text;
        }
        const Result r = RunTavimoor({"run", "--content", p.content.string(), "--data", p.data.string(), "--dt",
                                      "0.02", "--frames", "20"});
        EXPECT_EQ(r.status, c.status) << r.Text();
        EXPECT_NE(r.Text().find(c.line), std::string::npos) << r.Text();
    }
}

}  // namespace
}  // namespace tavimoor::e2e
