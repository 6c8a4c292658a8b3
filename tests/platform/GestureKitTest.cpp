// The gesture kit's recognizers, fed through the input queue as the frame loop feeds them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "platform/widgets/GestureKit.h"
#include "platform/widgets/Input.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// Holds copies of the recognizer's values as they stood during one OnPan call. The same recognizer
// is passed to each call and its values move on, so a test that checks several calls after the
// fact needs these snapshots.
struct PanCall {
    GestureState state;
    Vector2 translation, delta;
    int pointerId;
};

struct Fixture {
    World world{testing::Simulated(0.1)};
    std::shared_ptr<PanRecognizer> pan = std::make_shared<PanRecognizer>();
    std::vector<PanCall> pans;

    // The World is the first member, so it exists before the recognizer is handed to the kit. The
    // handler captures this, so a Fixture has to stay where it was built; a copy or move would
    // leave the handler writing to the old object.
    Fixture() {
        pan->OnPan = [this](PanRecognizer& r) {
            pans.push_back({r.state(), r.translation(), r.deltaTranslation(), r.pointerId()});
        };
        GestureKit::Instance().Add(pan);
    }
    void frame() { world.RunFrame(); }
};

// One pointer, as a finger or as the left mouse button.
struct Pointer {
    bool mouse;
    void down(Vector2 p) const { mouse ? Input::PushMouseDown(p) : Input::PushTouch(0, TouchPhase::Began, p); }
    void move(Vector2 p) const { mouse ? Input::PushMouseMove(p) : Input::PushTouch(0, TouchPhase::Moved, p); }
    void up(Vector2 p) const { mouse ? Input::PushMouseUp(p) : Input::PushTouch(0, TouchPhase::Ended, p); }
    // The left button reports as pointer -1 and the finger pushed above as 0. AnyTouchRecognizer
    // sees button 1 as -2, so mouse ids stay below the finger ids.
    int id() const { return mouse ? -1 : 0; }
};

TEST(GestureKit, ADragPansWithItsTranslationOnceItPassesTheMinimumDistance) {
    for (const Pointer pointer : {Pointer{false}, Pointer{true}}) {
        SCOPED_TRACE(pointer.mouse ? "mouse" : "touch");
        Fixture f;
        // A press released before it moved far enough is no pan.
        pointer.down({100, 100});
        // The move is (4, 3), a distance of 5 px. Press, move and release are all queued before
        // one frame, so the press also ends within that frame.
        pointer.move({104, 103});
        pointer.up({104, 103});
        f.frame();
        EXPECT_TRUE(f.pans.empty());

        pointer.down({100, 100});
        pointer.move({106, 100});  // 6 px: not yet
        f.frame();
        EXPECT_TRUE(f.pans.empty());
        // Now 12 px from the press, which is far enough. The translation reported with Began is
        // counted from the press at (100, 100), not from the point where the minimum was passed,
        // hence (12, 0).
        pointer.move({112, 100});
        f.frame();
        pointer.move({112, 130});
        pointer.move({112, 130});  // standing still changes nothing
        f.frame();
        // The release comes at a new place without a move before it, and Ended takes that place
        // in: 90 - 100 gives the translation -10, and 90 - 112 gives the delta -22.
        pointer.up({90, 130});
        f.frame();
        ASSERT_EQ(f.pans.size(), 3u);
        EXPECT_EQ(f.pans[0].state, GestureState::Began);
        EXPECT_EQ(f.pans[0].translation, (Vector2{12, 0}));
        EXPECT_EQ(f.pans[0].pointerId, pointer.id());
        EXPECT_EQ(f.pans[1].state, GestureState::Changed);
        EXPECT_EQ(f.pans[1].translation, (Vector2{12, 30}));
        EXPECT_EQ(f.pans[1].delta, (Vector2{0, 30}));
        EXPECT_EQ(f.pans[2].state, GestureState::Ended);
        EXPECT_EQ(f.pans[2].translation, (Vector2{-10, 30}));
        EXPECT_EQ(f.pans[2].delta, (Vector2{-22, 0}));
        EXPECT_EQ(f.pan->state(), GestureState::Ended);
    }
}

TEST(GestureKit, APanFollowsItsFirstFingerAndEndsCanceledWithIt) {
    Fixture f;
    // All six events wait in the queue for a single frame. The pan still reports Began and then
    // Canceled, so events of one frame are handled one after another and not merged into the last
    // state.
    Input::PushTouch(0, TouchPhase::Began, {0, 0});
    Input::PushTouch(1, TouchPhase::Began, {50, 50});
    Input::PushTouch(1, TouchPhase::Moved, {90, 50});  // the second finger is not the pan's
    Input::PushTouch(0, TouchPhase::Moved, {0, 20});
    Input::PushTouch(1, TouchPhase::Ended, {90, 50});
    Input::PushTouch(0, TouchPhase::Canceled, {0, 20});
    f.frame();
    ASSERT_EQ(f.pans.size(), 2u);
    EXPECT_EQ(f.pans[0].state, GestureState::Began);
    EXPECT_EQ(f.pans[0].translation, (Vector2{0, 20}));
    EXPECT_EQ(f.pans[1].state, GestureState::Canceled);
}

TEST(GestureKit, AnyTouchFiresOnEveryTouchAndMousePress) {
    Fixture f;
    auto any = std::make_shared<AnyTouchRecognizer>();
    std::vector<std::pair<int, Vector2>> touches;
    any->OnTouch = [&](AnyTouchRecognizer& r) { touches.push_back({r.pointerId(), r.position()}); };
    GestureKit::Instance().Add(any);
    Input::PushTouch(3, TouchPhase::Began, {1, 2});
    Input::PushTouch(3, TouchPhase::Moved, {5, 2});
    // The second argument is the mouse button. This press is expected with pointer id -2, the left
    // press further down with -1.
    Input::PushMouseDown({7, 8}, 1);
    f.frame();
    EXPECT_EQ(any->touchCount(), 2);
    Input::PushTouch(3, TouchPhase::Ended, {5, 2});
    Input::PushMouseUp({7, 8}, 1);
    Input::PushMouseDown({9, 9});
    f.frame();
    // Three presses give three calls. The move and the two releases add none, and each entry holds
    // the position of the press itself.
    EXPECT_EQ(touches, (std::vector<std::pair<int, Vector2>>{{3, {1, 2}}, {-2, {7, 8}}, {-1, {9, 9}}}));
    EXPECT_EQ(any->state(), GestureState::Recognized);
    EXPECT_EQ(any->touchCount(), 1);
}

TEST(GestureKit, SwitchedOffItFiresNothingAndAPanInProgressEndsCanceled) {
    testing::LogCapture log;
    Fixture f;
    auto any = std::make_shared<AnyTouchRecognizer>();
    int touches = 0;
    // The count goes up before the throw, so it shows how often the handler was called even though
    // no call returns normally.
    any->OnTouch = [&](AnyTouchRecognizer&) {
        ++touches;
        throw std::runtime_error("touch handler failed");
    };
    GestureKit::Instance().Add(any);
    Input::PushTouch(0, TouchPhase::Began, {0, 0});
    Input::PushTouch(0, TouchPhase::Moved, {0, 40});
    f.frame();
    EXPECT_TRUE(log.contains(LogType::Exception, "touch handler failed"));
    ASSERT_EQ(f.pans.size(), 1u);  // the failing handler did not stop the pan

    // Finger 0 is still down and its pan has begun. After the next frame the pan has one more
    // call, Canceled, although the queue holds a move and an ordinary end for that finger.
    GestureKit::Instance().enabled = false;
    Input::PushTouch(0, TouchPhase::Moved, {0, 80});
    Input::PushTouch(0, TouchPhase::Ended, {0, 80});
    Input::PushTouch(1, TouchPhase::Began, {0, 0});
    Input::PushTouch(1, TouchPhase::Moved, {50, 0});
    Input::PushMouseDown({3, 3});
    f.frame();
    ASSERT_EQ(f.pans.size(), 2u);
    EXPECT_EQ(f.pans[1].state, GestureState::Canceled);
    EXPECT_EQ(touches, 1);

    // Back on: a finger that went down while the kit was off is no gesture; new ones are.
    GestureKit::Instance().enabled = true;
    // A move of 90 px from where finger 1 went down would be enough for a pan, but its press
    // arrived while the kit was off.
    Input::PushTouch(1, TouchPhase::Moved, {90, 0});
    Input::PushTouch(1, TouchPhase::Ended, {90, 0});
    f.frame();
    EXPECT_EQ(f.pans.size(), 2u);
    // Switches off this one recognizer and leaves the kit on. Finger 2 therefore adds no pan,
    // while the other recognizer still counts its press and takes touches from 1 to 2.
    f.pan->enabled = false;
    Input::PushTouch(2, TouchPhase::Began, {0, 0});
    Input::PushTouch(2, TouchPhase::Moved, {50, 0});
    f.frame();
    EXPECT_EQ(f.pans.size(), 2u);
    EXPECT_EQ(touches, 2);
}

}  // namespace
}  // namespace platform
