/*
 * Drives scene transitions frame by frame against a small world and checks what a player would
 * notice: the curtain's alpha, the touch state, the active scene and the order of the callbacks.
 * Stage builds the common setting, with objects that outlive scene loads, a curtain canvas and an
 * inactive curtain template. A test starts a transition, steps the world until isTransitioning()
 * turns false, and then reads the log and the canvas. The later tests leave Stage out, because
 * they check what happens when no canvas or curtain template has been supplied.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/widgets/UiTestSupport.h"
#include "platform/core/Log.h"
#include "platform/widgets/GestureKit.h"
#include "platform/widgets/Image.h"
#include "platform/world/SceneManager.h"
#include "platform/world/Time.h"
#include "ui/FadeTransition.h"
#include "ui/SceneTransition.h"
#include "ui/UIManager.h"
#include "ui/UiRoot.h"

namespace tavimoor {
namespace {

using namespace platform;
using platform::testing::UiWorld;

// Frames of 1/60 s: a curtain of 0.1 s closes in about 6 frames.
struct Stage {
    // Declared first, so it is constructed before the objects made in the constructor body and
    // destroyed after the pointers below.
    UiWorld ui;
    std::shared_ptr<GameObject> kept, canvas, curtain;
    // Points at the component sitting on kept; Stage does not own it separately.
    SceneTransition* st = nullptr;
    std::vector<std::string> log;

    // The order matters: scene A is loaded before the lasting objects are made, and each of those
    // is marked to survive loads. Only InA belongs to the scene, so its disappearance tells a test
    // that the old scene is gone.
    Stage() {
        // A transition passes through the scene named Empty between the old and the new one, as
        // the expected entry "clear in Empty" shows, so it has to be registered along with A and
        // B.
        SceneManager::RegisterBuiltinScene("Empty", [] {});
        SceneManager::RegisterBuiltinScene("A", [] { GameObject::Create("InA"); });
        SceneManager::RegisterBuiltinScene("B", [] { GameObject::Create("InB"); });
        SceneManager::LoadScene("A");
        canvas = ui.Canvas("Curtains", 100);
        World::DontDestroyOnLoad(canvas.get());
        // Without this the event system would go with scene A, and touchOn() would report false
        // after the load whatever the transition did.
        World::DontDestroyOnLoad(GameObject::Find("EventSystem"));
        kept = GameObject::Create("Kept");
        World::DontDestroyOnLoad(kept.get());
        st = kept->AddComponent<SceneTransition>();
        st->SetCurtainCanvas(&canvas->transform());
        curtain = GameObject::CreateUI("Curtain");
        curtain->AddComponent<Image>();
        // The template stays inactive and is never parented to the canvas; a transition shows a
        // clone of it. A child of the canvas is therefore a running curtain, not the template.
        curtain->SetActive(false);
        World::DontDestroyOnLoad(curtain.get());
        st->FadeTransitionGo = curtain;
        ui.Frames();
    }
    // Needs both halves on. A transition that restored only the gestures or only the event system
    // still counts as touch off, which makes the checks after a transition strict.
    bool touchOn() const {
        return GestureKit::Instance().enabled && EventSystem::current() != nullptr;
    }
    // Null when the canvas has no children, which is how the tests recognise that no curtain is
    // left.
    GameObject* shownCurtain() const {
        Transform& c = canvas->transform();
        return c.childCount() > 0 ? c.GetChild(0)->gameObject() : nullptr;
    }
};

TEST(SceneTransition, AFadeRunsItsStepsInOrderWithTouchOffUntilTheEnd) {
    Stage s;
    // The third argument is the initial dataReadyFlag. It is true here, yet the load handler below
    // must log "not ready": when a load handler is given, the transition lowers the flag before
    // calling it.
    auto fade = std::make_shared<FadeTransition>(0.1f, 0.1f, true);
    // Counted down once a frame from the frame in which the load handler ran. If that is frame n,
    // the count goes 2, 1, 0 and the flag is raised after frame n + 2.
    int readyAfter = 3;  // frames the load handler's data takes
    bool loaded = false;
    s.st->Transition(
        "B", fade,
        [&] { s.log.push_back(std::string("clear in ") + SceneManager::activeSceneName()); },
        [&](std::shared_ptr<TransitionBase> t) {
            loaded = true;
            s.log.push_back("load " + SceneManager::activeSceneName() + (t->dataReadyFlag ? " ready" : " not ready"));
        },
        [&] { s.log.push_back("complete"); }, true);

    EXPECT_FALSE(s.touchOn()) << "off from the first step";
    ASSERT_NE(s.shownCurtain(), nullptr) << "the curtain is cloned at once";
    EXPECT_EQ(s.shownCurtain()->GetComponent<Image>()->color.a, 0.0f);

    int frames = 0, openedOnFrame = -1, readyOnFrame = -1;
    float maxAlpha = 0;
    // The cap turns a stuck transition into a failed assertion below instead of an endless loop.
    // 200 frames are over 3 s, against 0.2 s of fading.
    while (s.st->isTransitioning() && frames < 200) {
        s.ui.Frames();
        ++frames;
        // Asked again because the frame just run may have ended the transition, and touch is then
        // rightly back on.
        if (s.st->isTransitioning()) {
            EXPECT_FALSE(s.touchOn()) << "frame " << frames;
        }
        if (GameObject::Find("InA") == nullptr) {
            EXPECT_FALSE(s.log.empty()) << "frame " << frames << ": the old scene is gone, its handler has not run";
        }
        // The curtain may already be gone after the last frame, hence the null check. The maximum
        // later proves that the fade reached full opacity at some frame.
        if (GameObject* c = s.shownCurtain()) maxAlpha = std::max(maxAlpha, c->GetComponent<Image>()->color.a);
        // The flag is raised after the frame has run, so the transition can react to it in the
        // next frame at the earliest.
        if (loaded && readyOnFrame < 0 && --readyAfter == 0) {
            fade->dataReadyFlag = true;
            readyOnFrame = frames;
        }
        // Looks for the first frame from readyOnFrame on with a curtain that is no longer opaque.
        // Had it begun to open too early, this would already match on the frame that raised the
        // flag; the two numbers would be equal and the strict comparison below would fail.
        if (openedOnFrame < 0 && readyOnFrame >= 0 && s.shownCurtain() &&
            s.shownCurtain()->GetComponent<Image>()->color.a < 0.999f)
            openedOnFrame = frames;
    }
    ASSERT_FALSE(s.st->isTransitioning());
    EXPECT_EQ(s.log, (std::vector<std::string>{"clear in Empty", "load B not ready", "complete"}));
    EXPECT_NEAR(maxAlpha, 1.0f, 1e-4f) << "closed to opaque";
    EXPECT_GT(openedOnFrame, readyOnFrame) << "the curtain waits for the data";
    EXPECT_TRUE(s.touchOn());
    // Destruction is deferred, so the clone gets one more frame to leave the canvas.
    s.ui.Frames();
    EXPECT_EQ(s.shownCurtain(), nullptr) << "the curtain instance is destroyed";
    EXPECT_NE(GameObject::Find("InB"), nullptr);
    EXPECT_EQ(GameObject::Find("InA"), nullptr);
}

TEST(SceneTransition, APlainTransitionLastsItsDurationsAndWithoutAHandlerKeepsTheFlag) {
    Stage s;
    // The base class animates nothing and only lets its two durations pass. With no load handler
    // its flag is left as it was made, and the default lets it run through without anyone raising
    // it.
    auto plain = std::make_shared<TransitionBase>();
    plain->CloseCurtainDuration = 0.2f;
    plain->OpenCurtainDuration = 0.2f;
    bool done = false;
    s.st->Transition("B", plain, nullptr, nullptr, [&] { done = true; }, false);
    // Taken after the call but before the first frame, so the difference covers just the frames
    // stepped below.
    const double start = Time::time();
    while (s.st->isTransitioning()) s.ui.Frames();
    EXPECT_TRUE(done);
    EXPECT_EQ(s.shownCurtain(), nullptr) << "no visible curtain";
    // The two durations add up to 0.4 s. The tiny tolerance absorbs rounding in the summed frame
    // times.
    EXPECT_GE(Time::time() - start, 0.4 - 1e-9);
    EXPECT_LT(Time::time() - start, 0.4 + 10 * platform::testing::kFrame) << "durations plus a few frames of load";

    // Made with the flag false and no load handler: it waits until something sets it.
    auto waiting = std::make_shared<TransitionBase>();
    waiting->dataReadyFlag = false;
    s.st->Transition("A", waiting, nullptr, nullptr, nullptr, false);
    // Half a second, so that the closing and the load are over and the flag alone holds the
    // transition back.
    s.ui.Frames(30);
    EXPECT_TRUE(s.st->isTransitioning());
    EXPECT_NE(GameObject::Find("InA"), nullptr) << "loaded, waiting for the flag";
    waiting->dataReadyFlag = true;
    s.ui.Frames(3);
    EXPECT_FALSE(s.st->isTransitioning());
}

// Wherever a transition fails, the player gets the screen and touch back: the error is logged,
// the steps after the failing one do not run (onComplete neither), the curtain opens and goes.
TEST(SceneTransition, AFailingStepOpensTheCurtainAndGivesTouchBack) {
    // Names the step that is made to fail. For CloseCurtain no callback runs at all, so its list
    // of steps is empty.
    enum class Fails { CloseCurtain, Clear, Load, Complete };
    struct Case {
        const char* name;
        Fails where;
        std::vector<std::string> steps;  // the callbacks that ran
    } cases[] = {
        {"closing animation (no curtain template)", Fails::CloseCurtain, {}},
        {"onClear", Fails::Clear, {"clear"}},
        {"onLoad", Fails::Load, {"clear", "load"}},
        {"onComplete", Fails::Complete, {"clear", "load", "complete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new Stage, so no log entry, curtain or scene carries over from the
        // failure before.
        Stage s;
        std::vector<std::string> exceptions;
        // The exception is expected, so it is kept off the console. Both this and the listener are
        // undone before the assertions, since a failing ASSERT leaves the function early and the
        // listener refers to a local vector.
        Log::SetConsoleEnabled(false);
        const int token = Log::AddListener([&](std::string_view m, std::string_view, LogType type) {
            if (type == LogType::Exception) exceptions.emplace_back(m);
        });
        // With no template to clone, the fade fails while closing, before any callback.
        if (c.where == Fails::CloseCurtain) s.st->FadeTransitionGo = {};
        // Logs before it throws, so the failing step is the last entry of its own list: for Load
        // that is clear, then load.
        auto step = [&](const char* name, Fails here) {
            s.log.push_back(name);
            if (c.where == here) throw std::runtime_error(std::string("broke in ") + name);
        };
        // Noted inside the load handler, because the curtain is gone by the time the checks run.
        // It stays false when an earlier step fails, so it is checked for the Load case alone.
        bool curtainWasUp = false;
        s.st->Transition(
            "B", std::make_shared<FadeTransition>(0.05f, 0.05f, true), [&] { step("clear", Fails::Clear); },
            [&](std::shared_ptr<TransitionBase> t) {
                curtainWasUp = s.shownCurtain() != nullptr;
                // In the Load case this throws and the next line is not reached. The flag stays
                // down, and the transition has to end without waiting for it.
                step("load", Fails::Load);
                t->dataReadyFlag = true;
            },
            [&] { step("complete", Fails::Complete); }, false);
        for (int i = 0; i < 100 && s.st->isTransitioning(); ++i) s.ui.Frames();
        s.ui.Frames();
        Log::RemoveListener(token);
        Log::SetConsoleEnabled(true);

        EXPECT_FALSE(s.st->isTransitioning());
        EXPECT_EQ(s.log, c.steps);
        ASSERT_EQ(exceptions.size(), 1u);
        // When closing fails, the message comes from the transition itself and not from step(), so
        // its text is not checked.
        if (c.where != Fails::CloseCurtain) {
            EXPECT_NE(exceptions[0].find("broke in"), std::string::npos) << exceptions[0];
        }
        if (c.where == Fails::Load) {
            EXPECT_TRUE(curtainWasUp);
        }
        EXPECT_EQ(s.shownCurtain(), nullptr) << "the curtain opened and went";
        EXPECT_TRUE(s.touchOn());

        // The game goes on: the next transition runs to its end.
        bool done = false;
        // Puts back the template that the CloseCurtain case took away; for the other cases it
        // changes nothing.
        s.st->FadeTransitionGo = s.curtain;
        s.st->Transition("A", std::make_shared<FadeTransition>(0.05f, 0.05f, true), nullptr, nullptr,
                         [&] { done = true; }, false);
        for (int i = 0; i < 100 && s.st->isTransitioning(); ++i) s.ui.Frames();
        EXPECT_TRUE(done);
    }
}

// Aborted, or destroyed with its object, a transition takes its curtain with it and gives touch back.
TEST(SceneTransition, AnAbortedOrDestroyedTransitionLeavesNoCurtain) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        Stage s;
        bool called = false;
        auto waiting = std::make_shared<FadeTransition>(0.05f, 0.05f, false);  // waits for a flag nobody sets
        s.st->Transition("B", waiting, nullptr, nullptr, [&] { called = true; }, false);
        // Closing takes 0.05 s, about 3 frames. After 30 the scene is loaded and the curtain
        // stands closed, waiting.
        s.ui.Frames(30);
        ASSERT_TRUE(s.st->isTransitioning());
        ASSERT_NE(s.shownCurtain(), nullptr);
        // Destroys the object that carries the component, so the curtain, which hangs under
        // another object, has to be removed by the component on its way out.
        if (destroy) World::Destroy(s.kept.get());
        else s.st->Abort();
        s.ui.Frames(2);
        EXPECT_EQ(s.shownCurtain(), nullptr);
        EXPECT_TRUE(s.touchOn());
        EXPECT_FALSE(called);
        // After the destroying variant the component is gone, so its state is asked only after an
        // abort.
        if (!destroy) {
            EXPECT_FALSE(s.st->isTransitioning());
        }
    }
}

TEST(SceneTransition, ASecondTransitionIsIgnoredAndAnUnknownSceneGivesTouchBack) {
    Stage s;
    Log::SetConsoleEnabled(false);
    std::vector<std::string> warnings;
    const int token = Log::AddListener([&](std::string_view m, std::string_view, LogType type) {
        // Collects everything above a plain log entry, so the refusal and the failed load may be
        // reported at different severities.
        if (type != LogType::Log) warnings.emplace_back(m);
    });
    // Shared by the load and complete handlers of the first call and the complete handler of the
    // second, so a single zero proves that none of the three ran.
    int completes = 0;
    s.st->Transition("Nowhere", std::make_shared<FadeTransition>(0.05f, 0.05f, true), nullptr,
                     [&](std::shared_ptr<TransitionBase>) { ++completes; }, [&] { ++completes; }, false);
    // Made while the first transition is still running, so it is refused with a log message naming
    // B, and the first one carries on.
    s.st->Transition("B", std::make_shared<TransitionBase>(), nullptr, nullptr, [&] { ++completes; }, false);
    for (int i = 0; i < 100 && s.st->isTransitioning(); ++i) s.ui.Frames();
    s.ui.Frames();
    Log::RemoveListener(token);
    Log::SetConsoleEnabled(true);
    EXPECT_FALSE(s.st->isTransitioning());
    EXPECT_EQ(completes, 0) << "neither handler runs for a scene that did not load, nor the refused one";
    EXPECT_TRUE(s.touchOn());
    EXPECT_EQ(s.shownCurtain(), nullptr) << "the curtain opened and went";
    auto has = [&](const std::string& part) {
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("transition to \"B\" is ignored"));
    EXPECT_TRUE(has("\"Nowhere\" could not be loaded"));
}

TEST(SceneTransition, ATouchSwitchIsUsedInsteadOfTheEventSystem) {
    Stage s;
    std::vector<bool> switched;
    // The switch replaces the handling of the event system only; the gestures are still turned off
    // and on by the transition itself.
    s.st->SetTouchSwitch([&](bool on) { switched.push_back(on); });
    s.st->Transition("B", std::make_shared<TransitionBase>(), nullptr, nullptr, nullptr, false);
    EXPECT_NE(EventSystem::current(), nullptr) << "left alone";
    EXPECT_FALSE(GestureKit::Instance().enabled);
    while (s.st->isTransitioning()) s.ui.Frames();
    // Exactly one call for each direction: a repeated off or on would show as an extra element.
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    EXPECT_TRUE(GestureKit::Instance().enabled);
}

TEST(SceneTransition, AFadeWithoutItsTemplateOrCanvasIsAMisuse) {
    Stage s;
    s.st->SetCurtainCanvas(nullptr);
    // Stage creates no UI root, so with its own canvas taken away there is nothing to fall back
    // on.
    EXPECT_THROW(s.st->CurtainCanvas(), std::runtime_error);
    // A null transition is refused by the call itself, before any frame runs.
    EXPECT_THROW(s.st->Transition("B", nullptr, nullptr, nullptr, nullptr, false), std::runtime_error);
}

TEST(SceneTransition, WithoutItsOwnCanvasOrSwitchItUsesTheUiRoot) {
    // Stage is not used, because it would supply a canvas; here the component has to find the UI
    // root's.
    UiWorld ui;
    SceneManager::RegisterBuiltinScene("Empty", [] {});
    SceneManager::RegisterBuiltinScene("B", [] {});
    CreateUiRoot();
    UIManager* manager = UIManager::Instance();
    ASSERT_NE(manager, nullptr);
    auto kept = GameObject::Create("Kept");
    World::DontDestroyOnLoad(kept.get());
    auto* st = kept->AddComponent<SceneTransition>();
    EXPECT_EQ(&st->CurtainCanvas(), &manager->Canvas_SceneTransition->transform());
    st->Transition("B", std::make_shared<TransitionBase>(), nullptr, nullptr, nullptr, false);
    ui.Frames();
    EXPECT_FALSE(manager->InputDispatcher->activeSelf()) << "the UI manager's touch switch is off";
    while (st->isTransitioning()) ui.Frames();
    EXPECT_TRUE(manager->InputDispatcher->activeSelf());
}

// The host's own transition: a fade works with nothing authored, its black curtain covering the
// UI root's transition canvas; the first transition content makes replaces it, not mid-fade.
TEST(SceneTransition, TheBuiltInOneFadesOutOfTheBoxUntilContentBringsItsOwn) {
    UiWorld ui;
    SceneManager::RegisterBuiltinScene("Empty", [] {});
    SceneManager::RegisterBuiltinScene("B", [] { GameObject::Create("InB"); });
    CreateUiRoot();
    Transform& canvas = UIManager::Instance()->Canvas_SceneTransition->transform();
    GameObject* made = CreateBuiltInSceneTransition();
    ASSERT_NE(made, nullptr);
    // The Ref turns false once its object is destroyed, which the raw pointer cannot show. It is
    // built from a shared pointer, and shared_from_this() yields a base type, hence the cast.
    const Ref<GameObject> builtIn(std::static_pointer_cast<GameObject>(made->shared_from_this()));
    EXPECT_EQ(CreateBuiltInSceneTransition(), nullptr) << "one is enough";
    SceneTransition* st = SceneTransition::Instance();
    ASSERT_TRUE(st != nullptr && st->isBuiltIn());
    // Constructed and dropped at once without being attached to an object. Neither step may
    // disturb the registered instance.
    std::make_shared<SceneTransition>();  // made for a template that then failed: never live
    EXPECT_EQ(SceneTransition::Instance(), st);
    SceneManager::LoadScene("B");
    ui.Frames();
    ASSERT_EQ(SceneTransition::Instance(), st) << "kept across loads";

    st->Transition("B", std::make_shared<FadeTransition>(0.1f, 0.1f, true), nullptr, nullptr, nullptr, false);
    // 8 frames are about 0.13 s: past the 0.1 s of closing, but before the opening shows.
    ui.Frames(8);
    ASSERT_EQ(canvas.childCount(), 1);
    GameObject* curtain = canvas.GetChild(0)->gameObject();
    EXPECT_TRUE(curtain->activeInHierarchy());
    const Color c = curtain->GetComponent<Image>()->color;
    // Colour components are not negative, so a sum of zero means that each is zero: black.
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    EXPECT_NEAR(c.a, 1.0f, 1e-4f) << "closed";
    EXPECT_EQ(curtain->rectTransform()->size().x, canvas.gameObject()->rectTransform()->size().x);
    EXPECT_EQ(curtain->rectTransform()->size().y, canvas.gameObject()->rectTransform()->size().y);

    // Content's own, made mid-fade, takes over at once; the built-in one goes when its fade ends.
    auto own = GameObject::Create("Own");
    World::DontDestroyOnLoad(own.get());
    auto* mine = own->AddComponent<SceneTransition>();
    // Checked without running a frame: attaching the component is enough to take over.
    EXPECT_EQ(SceneTransition::Instance(), mine);
    ui.Frames();
    EXPECT_TRUE(builtIn) << "its fade is still running";
    while (st->isTransitioning()) ui.Frames();
    // One more frame for the deferred destruction of the built-in object and its curtain.
    ui.Frames();
    EXPECT_FALSE(builtIn);
    EXPECT_EQ(canvas.childCount(), 0);
    EXPECT_EQ(SceneTransition::Instance(), mine);
}

}  // namespace
}  // namespace tavimoor
