// Scenes by name: built-in builders and content documents, objects kept across loads (and what the
// callbacks of the unloaded ones do to the rest), the asynchronous load, loads requested inside a
// frame, unknown scenes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/widgets/Text.h"
#include "platform/world/GameObject.h"
#include "platform/world/SceneManager.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::LogCapture;
using testing::TempDir;

// Loads scenes by name in simulated worlds and reads the outcome from the active scene name and
// from the root names, which rootNames copies in order out of the current World, so one must be
// alive when it is called. The fixture's two builders each create one root with a telling name,
// which shows which scene was built. Two helper components act from inside callbacks: Loader asks
// for a load during Update, and DestroyProbe records the order of destruction and can interfere
// with it.
std::vector<std::string> rootNames() {
    std::vector<std::string> names;
    for (const auto& r : World::Get().roots()) names.push_back(r->name());
    return names;
}

// Requests its scene once, from Update, and notes whether the active name had already changed when
// the request returned.
class Loader : public Component {
public:
    explicit Loader(std::string scene) : scene_(std::move(scene)) { SetWantsUpdate(true); }
    bool sceneNameChangedAtOnce = false;

protected:
    void Update() override {
        if (scene_.empty()) return;
        SceneManager::LoadScene(scene_);
        // Has to be read before scene_ is cleared, since the comparison needs the requested name.
        // The clearing then keeps later frames from loading again.
        sceneNameChangedAtOnce = SceneManager::activeSceneName() == scene_;
        scene_.clear();
    }

private:
    std::string scene_;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::RegisterBuiltinScene("Alpha", [] { GameObject::Create("alpha-object"); });
        SceneManager::RegisterBuiltinScene("Beta", [] { GameObject::Create("beta-object"); });
    }
    // The builders are registered without a World, so they would outlast the test and be found by
    // later ones if they stayed.
    void TearDown() override {
        SceneManager::UnregisterBuiltinScene("Alpha");
        SceneManager::UnregisterBuiltinScene("Beta");
    }
    // As a fixture member the folder outlives the World that each test body creates on top of it.
    TempDir content;
};

TEST_F(SceneTest, LoadReplacesTheSceneButKeepsObjectsMarkedToSurvive) {
    World world(testing::Simulated(0.02, content.path()));
    SceneManager::LoadScene("Alpha");  // between frames: at once
    EXPECT_EQ(SceneManager::activeSceneName(), "Alpha");
    auto keeper = GameObject::Create("keeper");
    keeper->DontDestroyOnLoad();
    auto loose = GameObject::Create("loose");

    SceneManager::LoadScene("Beta");
    // The survivor keeps its place in front of the new scene's root. Both alpha-object and loose
    // are gone, so objects added after a load belong to that scene too.
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"keeper", "beta-object"}));
    // The shared handle keeps the object's memory alive after the unload, so it can still be asked
    // whether it was destroyed.
    EXPECT_TRUE(loose->destroyed());
    EXPECT_FALSE(keeper->destroyed());
}

// Holds the log by reference, so the vector must outlive each object that carries a probe.
class DestroyProbe : public Component {
public:
    DestroyProbe(std::vector<std::string>& log, std::function<void()> then = {}) : log_(log), then_(std::move(then)) {}

protected:
    void OnDestroy() override {
        // The name goes in before the follow-up runs, so an object destroyed by the follow-up is
        // listed after the one that caused it.
        log_.push_back(gameObject()->name());
        if (then_) then_();
    }

private:
    std::vector<std::string>& log_;
    std::function<void()> then_;
};

// The roots go one after another, and what the callbacks of one do to the roots still to go
// counts: one destroyed at once goes once, one marked to survive stays, one given a parent goes
// with that parent. Only the survivors and the new scene are listed afterwards.
TEST_F(SceneTest, CallbacksOfAnUnloadedRootMayDestroyKeepOrMoveTheRootsStillToGo) {
    std::vector<std::string> destroyed;  // outlives the World: the survivor's OnDestroy writes to it
    std::vector<std::shared_ptr<GameObject>> r;
    World world(testing::Simulated(0.02, content.path()));
    for (const char* name : {"a", "b", "c", "d", "e"}) r.push_back(GameObject::Create(name));
    // While a is being destroyed, its follow-up destroys c, marks d to survive and moves e under
    // b, all before the unload reaches them.
    r[0]->AddComponent<DestroyProbe>(destroyed, [&] {
        World::DestroyImmediate(r[2].get());
        r[3]->DontDestroyOnLoad();
        r[4]->transform().SetParent(&r[1]->transform());
    });
    for (size_t i = 1; i < r.size(); ++i) r[i]->AddComponent<DestroyProbe>(destroyed);

    SceneManager::LoadScene("Beta");
    // a logs itself, its follow-up destroys c at once, then b goes and takes its new child e
    // along. d is missing because it survives, and c appears once although it was a root when the
    // unload began.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "c", "b", "e"}));
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"d", "beta-object"}));
    EXPECT_FALSE(r[3]->destroyed());
    for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_TRUE(r[i]->destroyed()) << r[i]->name();
}

TEST_F(SceneTest, LoadInsideAFrameHappensAtTheEndOfThatFrame) {
    World world(testing::Simulated(0.02, content.path()));
    auto driver = GameObject::Create("driver");
    // The driver must survive the load it causes, or its loader could not be read afterwards.
    driver->DontDestroyOnLoad();
    auto* loader = driver->AddComponent<Loader>("Beta");
    world.RunFrame();
    EXPECT_FALSE(loader->sceneNameChangedAtOnce);
    EXPECT_EQ(SceneManager::activeSceneName(), "Beta");
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"driver", "beta-object"}));
}

TEST_F(SceneTest, AsyncLoadCompletesOverFrames) {
    World world(testing::Simulated(0.02, content.path()));
    SceneManager::LoadScene("Alpha");
    auto op = SceneManager::LoadSceneAsync("Beta");
    EXPECT_FALSE(op->isDone());
    std::vector<float> progress;
    int frames = 0;
    // The limit of 20 frames turns a load that never completes into a failed count below instead
    // of an endless loop.
    while (!op->isDone() && frames < 20) {
        world.RunFrame();
        ++frames;
        progress.push_back(op->progress());
        // Until the operation is done the old scene must stay active, so there is no moment with a
        // half-finished switch.
        if (!op->isDone()) {
            EXPECT_EQ(SceneManager::activeSceneName(), "Alpha");
        }
    }
    EXPECT_EQ(frames, SceneManager::kAsyncLoadFrames + 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(op->succeeded());
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"beta-object"}));
}

TEST_F(SceneTest, AsyncLoadWaitsWhileActivationIsHeldBack) {
    World world(testing::Simulated(0.02, content.path()));
    auto op = SceneManager::LoadSceneAsync("Beta");
    // Set before any frame runs, so the load cannot complete first.
    op->allowSceneActivation = false;
    for (int i = 0; i < 10; ++i) world.RunFrame();
    EXPECT_FALSE(op->isDone());
    EXPECT_NEAR(op->progress(), 0.9f, 1e-6);
    op->allowSceneActivation = true;
    // The preparation is already done while held at 0.9, so a single frame after the release
    // completes the load.
    world.RunFrame();
    EXPECT_TRUE(op->isDone());
}

TEST_F(SceneTest, UnknownSceneLogsAnErrorAndChangesNothing) {
    LogCapture logs;
    World world(testing::Simulated(0.02, content.path()));
    SceneManager::LoadScene("Alpha");
    SceneManager::LoadScene("Nowhere");
    // A failed asynchronous load still returns an operation. It ends as done without success, so
    // callers that wait for isDone must also ask succeeded.
    auto op = SceneManager::LoadSceneAsync("../Nowhere");
    world.RunFrame();
    EXPECT_EQ(SceneManager::activeSceneName(), "Alpha");
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"alpha-object"}));
    EXPECT_EQ(logs.count(LogType::Error), 2);
    EXPECT_TRUE(logs.contains(LogType::Error, "Nowhere"));
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->succeeded());
}

TEST_F(SceneTest, ContentSceneDocumentTakesPrecedenceOverTheBuiltIn) {
    // Alpha is registered as a builder as well, so finding Canvas as the only root, with no
    // alpha-object, proves that the document was used instead.
    content.write("resources/Assets/Scenes/Alpha.scene.json", R"({"objects": [
        {"name": "Canvas", "children": [{"name": "Label",
            "components": [{"type": "Text", "fields": {"text": "from content"}}]}]}
    ]})");
    content.write("resources/Assets/Scenes/Broken.scene.json", "{ not json");
    LogCapture logs;
    World world(testing::Simulated(0.02, content.path()));
    SceneManager::LoadScene("Alpha");
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"Canvas"}));
    GameObject* label = GameObject::Find("Canvas/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "from content");

    // The unreadable document logs one error and the loaded scene stays whole, so the failure has
    // to be found before anything is unloaded.
    SceneManager::LoadScene("Broken");
    EXPECT_EQ(SceneManager::activeSceneName(), "Alpha");
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"Canvas"}));
    EXPECT_EQ(logs.count(LogType::Error), 1);
}

}  // namespace
}  // namespace platform
