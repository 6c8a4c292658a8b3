// Content nested far deeper than any real document, and hierarchies built deeper than the bound:
// every reader refuses such a file with an error naming it, and no walk overflows the stack. Each
// case runs in a child process, so an overflow fails the case instead of the test program.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/core/JsonDepth.h"
#include "platform/io/Bundle.h"
#include "platform/io/Resources.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Skeleton.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/GameObject.h"
#include "platform/world/SceneManager.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "tests/support/ChildRun.h"

namespace platform {
namespace {

using tavimoor::testing::RunInChild;

std::string repeat(std::string_view s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string nestedArrays(int n) { return repeat("[", n) + repeat("]", n); }

// An object tree n objects deep, each the only child of the one above.
std::string nestedObjects(int n) {
    return repeat(R"({"name": "o", "children": [)", n - 1) + R"({"name": "leaf"})" + repeat("]}", n - 1);
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<size_t> refusedAt;
    };
    const std::string atBound = nestedArrays(kMaxJsonDepth);
    const std::vector<Case> cases = {
        {"exactly at the bound", atBound, std::nullopt},
        {"one level more", nestedArrays(kMaxJsonDepth + 1), kMaxJsonDepth},
        {"objects and arrays alike", repeat(R"({"a":[)", kMaxJsonDepth / 2) + "{", kMaxJsonDepth * 3},
        {"brackets and escaped quotes inside strings", R"(["\"[[[[", "{{\\"])" + atBound, std::nullopt},
        {"closers before the first opener buy no depth", repeat("]", 10) + nestedArrays(kMaxJsonDepth + 1),
         10 + kMaxJsonDepth},
        {"siblings do not add up", repeat("[[]]", 5000), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindJsonTooDeep(c.text), c.refusedAt);
    }
}

void instantiateTemplate(const std::string& file, const std::string&) { Instantiate(*Resources::LoadTemplate(file)); }

template <AssetKind kind>
void loadResource(const std::string& file, const std::string&) {
    Resources::Load(kind, file);
}

// One content file of each kind, nested 30,000 to 100,000 levels deep, through the reader that
// meets it in a run.
TEST(DeepContent, EveryReaderRefusesTheFileWithAnErrorNamingIt) {
    struct Case {
        const char* kind;
        std::string file;  // below resources/, or only the name the reader is given
        std::string text;
        void (*read)(const std::string& file, const std::string& text);  // throws what it refuses
        std::string named;  // how the error names the file
    };
    const std::string arrays = nestedArrays(100000);
    const std::vector<Case> cases = {
        {"template", "Assets/UI/Deep.prefab", nestedObjects(30000),
         instantiateTemplate, "template Assets/UI/Deep.prefab"},
        {"template field value", "Assets/UI/Field.prefab",
         R"({"name": "o", "components": [{"type": "Image", "fields": {"color": )" + arrays + "}}]}",
         instantiateTemplate, "template Assets/UI/Field.prefab"},
        {"scene", SceneManager::ScenePath("Deep"), R"({"objects": [)" + nestedObjects(100000) + "]}",
         [](const std::string&, const std::string&) {
             testing::LogCapture log;
             SceneManager::LoadScene("Deep");
             for (const auto& e : log.entries())
                 if (e.type == LogType::Error) throw std::runtime_error(e.message);
         }, SceneManager::ScenePath("Deep")},
        {"skeleton", "Assets/Spine/Deep.json", R"({"bones": )" + arrays + "}",
         [](const std::string& file, const std::string& text) { SkeletonData::Parse(text, file); },
         "skeleton data Assets/Spine/Deep.json"},
        {"sprite atlas", "Assets/Atlas/Deep.spriteatlas", R"({"sprites": )" + arrays + "}",
         loadResource<AssetKind::SpriteAtlas>, "sprite atlas Assets/Atlas/Deep.spriteatlas"},
        {"material", "Assets/Materials/Deep.mat", R"({"properties": {"_Color": )" + arrays + "}}",
         loadResource<AssetKind::Material>, "material Assets/Materials/Deep.mat"},
        {"animation clip", "Walk", R"({"curves": )" + arrays + "}",
         [](const std::string& file, const std::string& text) { AnimationClip::FromJson(text, file); }, "animation clip Walk"},
        {"animator controller", "Assets/Anim/Cat.controller", R"({"states": )" + arrays + "}",
         [](const std::string& file, const std::string& text) { Animator().SetController(text, {}, file); },
         "animator controller Assets/Anim/Cat.controller"},
        {"bundle manifest", "AssetBundleManifest", R"({"bundles": )" + arrays + "}",
         [](const std::string&, const std::string& text) { BundleManifest::FromJson(text); }, "bundle manifest"},
        {"video descriptor", "clip.json", R"({"length": )" + arrays + "}",
         [](const std::string&, const std::string& text) { VideoClip::FromJson(text); }, "video descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testing::TempDir content;
        content.write("resources/" + c.file, c.text);
        const auto result = RunInChild([&] {
            World world(testing::Simulated(0.02, content.path()));
            c.read(c.file, c.text);
            return std::string("read without an error");
        });
        EXPECT_TRUE(result.exited) << result.describe();
        EXPECT_NE(result.text.find(c.named + ": JSON nested deeper than 512 levels"), std::string::npos)
            << result.describe();
    }
}

// A scene as deep as the content bound lets a document be is read, woken, copied and destroyed.
TEST(DeepContent, ADocumentJustInsideTheBoundLoadsAndTearsDown) {
    testing::TempDir content;
    const int objects = kMaxJsonDepth / 2 - 1;  // each level is an object and its list of children
    content.write("resources/" + SceneManager::ScenePath("Tall"), R"({"objects": [)" + nestedObjects(objects) + "]}");
    const auto result = RunInChild([&] {
        World world(testing::Simulated(0.02, content.path()));
        testing::LogCapture log;
        SceneManager::LoadScene("Tall");
        world.RunFrame();
        const auto roots = world.roots();
        if (roots.size() != 1) return "roots: " + std::to_string(roots.size()) + " " + std::to_string(log.count(LogType::Error));
        const auto copy = Instantiate(*roots[0]);
        World::Destroy(roots[0].get());
        world.RunFrame();
        return "height " + std::to_string(copy->transform().height());
    });
    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.text, "height " + std::to_string(objects));
}

// Scripts can chain objects without any document; every way of giving an object a parent stops at
// the hierarchy bound, and a hierarchy at the bound is walked, copied and destroyed without harm.
TEST(DeepHierarchy, ParentingStopsAtTheBoundAndATreeAtItTearsDown) {
    const auto result = RunInChild([] {
        World world(testing::Simulated(0.02));
        auto root = GameObject::Create("root");
        std::shared_ptr<GameObject> last = root;
        int levels = 1;
        std::string refused;
        for (; levels < 30000; ++levels) {
            auto next = GameObject::Create("o");
            try {
                next->transform().SetParent(&last->transform(), false);
            } catch (const std::invalid_argument& e) {
                refused = e.what();
                break;
            }
            last = next;
        }
        std::vector<std::string> refusals;
        const nlohmann::json one = {{"name", "t"}};
        const auto expectRefused = [&](auto&& attach) {
            try {
                attach();
                refusals.push_back("accepted");
            } catch (const std::invalid_argument& e) {
                refusals.push_back(e.what());
            }
        };
        expectRefused([&] { Instantiate(one, &last->transform()); });
        expectRefused([&] { Instantiate(*GameObject::Create("c"), &last->transform()); });
        // A short subtree moved to where its leaves would pass the bound.
        auto pair = GameObject::Create("pair");
        GameObject::Create("below")->transform().SetParent(&pair->transform());
        expectRefused([&] { pair->transform().SetParent(last->transform().parent()); });

        root->SetActive(false);
        root->SetActive(true);
        const auto copy = Instantiate(*root);
        World::Destroy(root.get());
        World::Destroy(copy.get());
        world.RunFrame();
        std::string out = std::to_string(levels) + "|" + refused;
        for (const auto& r : refusals) out += "|" + r;
        return out;
    });
    ASSERT_TRUE(result.exited) << result.describe();
    const std::string tooDeep = ": the hierarchy would be deeper than 512 levels";
    EXPECT_EQ(result.text, "512|SetParent" + tooDeep + "|Instantiate" + tooDeep + "|Instantiate" + tooDeep +
                               "|SetParent" + tooDeep);
}

}  // namespace
}  // namespace platform
