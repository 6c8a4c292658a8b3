/*
 * Checks Helper's view functions, the touch listener and the log viewer against real objects in a
 * small UI world. Each test, and each platform case of the pointer test, builds its own UiWorld,
 * so objects and input do not carry over. The usual path is to set up objects or push input, run
 * frames, and then read the result, because queued input, fades and delayed destruction take
 * effect as frames pass. Layer changes, emitter loops and listener callbacks are read straight
 * after the call. Log lines arrive from another thread, so that test polls for them instead of
 * running frames.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include "../platform/widgets/UiTestSupport.h"
#include "base/Helper.h"
#include "platform/io/Device.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/widgets/Image.h"
#include "ui/LogViewer.h"
#include "ui/TouchListener.h"

namespace tavimoor {
namespace {

using namespace platform;
using platform::testing::Box;
using platform::testing::UiWorld;

// This point lies on the button that the pointer test builds, while {10, 10} lies off it.
constexpr Vector2 kCenter{500, 400};

TEST(HelperView, PointerOverUiFollowsTheFirstTouchOnPhonesAndTheMouseElsewhere) {
    struct Case {
        PlatformKind kind;
        bool touches;
    };
    // The flag says which input decides. Two kinds follow the finger; the desktop, editor and
    // remaining kinds follow the mouse.
    for (Case c : {Case{PlatformKind::Android, true}, Case{PlatformKind::IOS, true},
                   Case{PlatformKind::WindowsPlayer, false}, Case{PlatformKind::EditorWindows, false},
                   Case{PlatformKind::EditorMacOS, false}, Case{PlatformKind::Other, false}}) {
        SCOPED_TRACE(std::string(PlatformKindName(c.kind)));
        UiWorld ui;
        Device::SetPlatformKind(c.kind);
        EXPECT_FALSE(Helper::IsPointerOverUIObject()) << "no event system yet";
        auto canvas = ui.Canvas();
        Box(*canvas, "Button", {0, 0}, {100, 100})->AddComponent<Image>();
        ui.Frames();

        // The mouse over the button, a finger away from it.
        Input::PushMouseMove(kCenter);
        Input::PushTouch(0, TouchPhase::Began, {10, 10});
        ui.Frames();
        // Mouse and finger disagree here, so the answer shows which of them was asked: true for
        // the mouse kinds, false on phones.
        EXPECT_EQ(Helper::IsPointerOverUIObject(), !c.touches);

        // A finger down over the button, the mouse away from it (on the desktops the mouse alone:
        // there the event system's mouse query also answers for touches that are down).
        Input::PushTouch(0, TouchPhase::Ended, {10, 10});
        Input::PushMouseMove({10, 10});
        ui.Frames(2);
        // The earlier finger has ended, so this new one, though its id is 1, is the first touch in
        // the list.
        if (c.touches) Input::PushTouch(1, TouchPhase::Began, kCenter);
        ui.Frames();
        EXPECT_EQ(Helper::IsPointerOverUIObject(), c.touches);

        // The finger lifted over the button: no finger down on a phone.
        if (c.touches) Input::PushTouch(1, TouchPhase::Ended, kCenter);
        ui.Frames(2);
        EXPECT_FALSE(Helper::IsPointerOverUIObject());
    }
}

TEST(HelperView, SetLayerWithAndWithoutChildren) {
    UiWorld ui;
    auto root = GameObject::Create("Root");
    auto a = GameObject::Create("A");
    auto b = GameObject::Create("B");
    auto below = GameObject::Create("BelowB");
    auto deep = GameObject::Create("Deep");
    a->transform().SetParent(&root->transform());
    b->transform().SetParent(&root->transform());
    below->transform().SetParent(&b->transform());
    deep->transform().SetParent(&a->transform());
    // Only B itself is switched off. BelowB stays active on its own, which shows that the walk
    // stops at an inactive child instead of testing each descendant separately.
    b->SetActive(false);

    Helper::SetLayer(*root, 5, false);
    EXPECT_EQ(root->layer, 5);
    EXPECT_EQ(a->layer, 0);
    EXPECT_EQ(deep->layer, 0);

    // A number other than 5, so that the root's second change is visible too.
    Helper::SetLayer(*root, 7, true);
    EXPECT_EQ(root->layer, 7);
    EXPECT_EQ(a->layer, 7);
    EXPECT_EQ(deep->layer, 7);
    EXPECT_EQ(b->layer, 0) << "inactive children keep theirs";
    EXPECT_EQ(below->layer, 0) << "and so does what lies below them";
}

TEST(HelperView, EffectsAndSpriteFades) {
    UiWorld ui;
    auto fx = GameObject::Create("Fx");
    auto child = GameObject::Create("Spark");
    child->transform().SetParent(&fx->transform());
    auto* own = fx->AddComponent<ParticleSystem>();
    auto* inner = child->AddComponent<ParticleSystem>();
    auto* sprite = child->AddComponent<SpriteRenderer>();
    ui.Frames();

    // Looping is cleared on the object's own emitter and on the child's, even with false passed.
    Helper::StopEffect(*fx, false);
    EXPECT_FALSE(own->loop);
    EXPECT_FALSE(inner->loop) << "includeChild does not matter for emitters";
    Helper::PlayEffect(*fx, false);
    EXPECT_TRUE(own->loop && inner->loop);
    EXPECT_TRUE(fx->activeSelf());

    Helper::PlaySpriteAlphaAnim(*fx, false, 0, 0.1f);
    // Twelve frames outlast the 0.1 s fade, as the second call shows by reaching zero. An
    // unchanged alpha here therefore means that no fade was started.
    ui.Frames(12);
    EXPECT_EQ(sprite->color.a, 1.0f) << "without includeChild only go's own sprite fades, and it has none";
    Helper::PlaySpriteAlphaAnim(*fx, true, 0, 0.1f);
    ui.Frames(12);
    EXPECT_NEAR(sprite->color.a, 0.0f, 1e-5f);

    Helper::DestroyEffect(*fx, 0, true);
    // Looping stops at once, while the object itself lives until the frame has run.
    EXPECT_FALSE(own->loop);
    EXPECT_FALSE(fx->destroyed());
    ui.Frames();
    EXPECT_TRUE(fx->destroyed()) << "delay 0: at the end of the frame";
}

TEST(HelperView, TouchListenerRelaysOnlyTheCallbacksSetAndTheLogViewerKeepsTheLastLines) {
    UiWorld ui;
    auto go = GameObject::Create("Touch");
    auto* t = go->AddComponent<TouchListener>();
    t->Press({1, 2});
    t->Click();  // nothing set: ignored
    std::vector<std::string> got;
    t->OnTouchDrag = [&](Vector2 p) { got.push_back("drag " + std::to_string(int(p.x))); };
    t->OnLongPress = [&] { got.push_back("long"); };
    t->Drag({3, 4});
    t->LongPress();
    // No release callback was set, so this adds nothing to the list.
    t->Release({0, 0});
    EXPECT_EQ(got, (std::vector<std::string>{"drag 3", "long"}));

    auto* viewer = GameObject::Create("Viewer")->AddComponent<LogViewer>();
    // Room for two lines, so the third message pushes out "one".
    viewer->SetCapacity(2);
    // Keeps the three messages off the console; the viewer still receives them.
    Log::SetConsoleEnabled(false);
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    Log::SetConsoleEnabled(true);
    std::vector<std::string> lines;
    // Waits at most 200 × 5 ms, about a second. The viewer may already hold "one" and "two", which
    // is two lines but not the final state, so the copy is cleared to keep the loop going. On a
    // timeout the list stays empty and the comparison below fails.
    for (int i = 0; i < 200 && lines.size() < 2; ++i) {  // listeners run on the logging thread
        lines = viewer->Lines();
        if (lines.size() < 2 || lines.back() != "Error: three") {
            lines.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Warning: two", "Error: three"}));
    // The viewer starts hidden and collects lines all the same.
    EXPECT_FALSE(viewer->visible());
    viewer->Toggle();
    EXPECT_TRUE(viewer->visible());
}

}  // namespace
}  // namespace tavimoor
