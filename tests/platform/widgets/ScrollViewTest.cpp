// Scroll views on the simulated clock: dragging, inertia that decays by the deceleration rate,
// elastic, clamped and unrestricted bounds, normalized position and its change event.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/ScrollView.h"

namespace platform {
namespace {

using testing::Box;
using testing::RectChild;
using testing::UiWorld;

// Drives a scroll view with queued pointer and wheel events and checks where its content ends up.
// The tests build a List, send input from the centre of the 1000 by 800 screen and run frames to
// have it handled. The content's anchored y is the main measure: 0 shows the top, and 1600, the
// content's height less the view's, shows the end. Change events gather in the List, where tests
// compare the last one with the scroll position.
constexpr Vector2 kCenter{500, 400};

// A 400 × 400 vertical list view at the screen's centre with 2000 of content.
struct List {
    // Must stay the first member: the canvas below is made through it, and as members are
    // destroyed in reverse order the world goes last.
    UiWorld ui;
    std::shared_ptr<GameObject> canvas = ui.Canvas();
    std::shared_ptr<GameObject> view = Box(*canvas, "View", {0, 0}, {400, 400});
    // Anchors and pivot at the upper left make y the distance scrolled down; a positive y lifts
    // the content past the view's top.
    std::shared_ptr<GameObject> content = RectChild(*view, "Content", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 2000});
    ScrollView* scroll = nullptr;
    std::vector<Vector2> changes;

    explicit List(ScrollView::MovementType type = ScrollView::MovementType::Elastic) {
        view->AddComponent<Image>();
        view->AddComponent<RectMask>();
        scroll = view->AddComponent<ScrollView>();
        scroll->content = Ref<RectTransform>(std::static_pointer_cast<RectTransform>(content->rectTransform()->shared_from_this()));
        scroll->horizontal = false;
        scroll->movementType = type;
        // The listener captures this, so a List must stay where it was built; a copy would leave
        // the events going to the first one.
        scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v); });
        ui.Frames(2);
    }
    float y() const { return content->rectTransform()->anchoredPosition().y; }
    // Presses, moves by `by` in `frames` equal steps (one a frame), and releases.
    void Drag(Vector2 by, int frames, bool release = true) {
        // The press, each move and the release get a frame of their own, so the view sees steady
        // steps over time and can derive a speed.
        Input::PushMouseDown(kCenter);
        ui.Frames();
        for (int i = 1; i <= frames; ++i) {
            Input::PushMouseMove(kCenter + by * (static_cast<float>(i) / frames));
            ui.Frames();
        }
        // Without the release the button stays down, so a test can look at the content in mid-drag
        // and then push the release itself.
        if (release) {
            Input::PushMouseUp(kCenter + by);
            ui.Frames();
        }
    }
};

TEST(ScrollView, AFlingCoastsOnAndSlowsByTheDecelerationRate) {
    List list;
    EXPECT_FALSE(list.scroll->awake()) << "at rest the view does no per-frame work";
    list.Drag({0, 300}, 10, false);
    // The first of the ten 30 px steps starts the drag without moving the content, which leaves
    // 270.
    EXPECT_NEAR(list.y(), 300 - 30, 1e-3f) << "the content follows the pointer from where the drag began";
    Input::PushMouseUp(kCenter + Vector2{0, 300});
    list.ui.Frames();
    const float released = list.y();
    const float v0 = list.scroll->velocity().y;
    EXPECT_GT(v0, 1000) << "30 px a frame at 60 frames a second";
    list.ui.Frames();
    const float v1 = list.scroll->velocity().y;
    // The rate is the share of speed left after one second, so a single frame keeps 0.135^(1/60),
    // about 0.967 of it.
    EXPECT_NEAR(v1 / v0, std::pow(0.135f, 1.0f / 60), 1e-4f);
    EXPECT_GT(list.y(), released);
    list.ui.Frames(600);
    EXPECT_EQ(list.scroll->velocity(), (Vector2{})) << "the coast ends";
    EXPECT_FALSE(list.scroll->awake());
    // With this decay the coast covers about half of v0, as -ln 0.135 is close to 2. Even 1000 px
    // a second would give some 500.
    EXPECT_GT(list.y(), released + 400);
    EXPECT_LE(list.y(), 1600.5f);
    ASSERT_FALSE(list.changes.empty());
    EXPECT_NEAR(list.changes.back().y, list.scroll->verticalNormalizedPosition(), 1e-5f);
}

TEST(ScrollView, BoundsAreElasticClampedOrOpen) {
    {
        // Each block ends its List, and with it the world, before the next one is built; Canvas()
        // makes an event system only when there is no current one.
        List list(ScrollView::MovementType::Elastic);
        list.Drag({0, -200}, 5, false);
        EXPECT_LT(list.y(), -10) << "pulled past the top";
        EXPECT_GT(list.y(), -190) << "less than the pointer moved";
        Input::PushMouseUp(kCenter + Vector2{0, -200});
        list.ui.Frames(60);
        EXPECT_NEAR(list.y(), 0, 0.5f) << "springs back within a second";
        list.ui.Frames(30);
        EXPECT_FALSE(list.scroll->awake());
    }
    {
        List list(ScrollView::MovementType::Clamped);
        list.Drag({0, -200}, 5);
        EXPECT_EQ(list.y(), 0);
        // Four of the five 600 px steps move the content, 2400 in all, which is well past the end
        // at 1600.
        list.Drag({0, 3000}, 5);
        list.ui.Frames(300);
        EXPECT_NEAR(list.y(), 1600, 1e-3f) << "the far end";
    }
    {
        List list(ScrollView::MovementType::Unrestricted);
        // With inertia the content would coast on after the release, and an exact resting place
        // could not be expected.
        list.scroll->inertia = false;
        list.Drag({0, -200}, 5);
        list.ui.Frames(60);
        EXPECT_NEAR(list.y(), -160, 1e-3f) << "stays where it was left (the drag began 40 px down)";
    }
}

TEST(ScrollView, NormalizedPositionReadsAndMovesTheContent) {
    List list;
    EXPECT_NEAR(list.scroll->normalizedPosition().y, 1, 1e-5f) << "top of the list";
    // The value runs from 1 at the top to 0 at the end, so y is (1 - value) * 1600 and 0.25 gives
    // 1200.
    list.scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(list.y(), 1600, 1e-3f);
    list.scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(list.y(), 1200, 1e-3f);
    list.ui.Frames();
    ASSERT_FALSE(list.changes.empty());
    EXPECT_NEAR(list.changes.back().y, 0.25f, 1e-5f);
    // The wheel: one notch up shows what lies above.
    list.scroll->scrollSensitivity = 50;
    Input::PushScroll(kCenter, {0, 1});
    list.ui.Frames();
    EXPECT_NEAR(list.y(), 1150, 1e-3f);
}

// Without a sensitivity of its own, a notch of the wheel moves the list by one of its lines.
TEST(ScrollView, ANotchOfTheWheelMovesTheListByOneLine) {
    struct Case {
        const char* what;
        float rowHeight;  // 0: no rows
        float spacing;
        bool grid;
        float sensitivity;
        float moved;
    } cases[] = {
        {"a row and the spacing", 80, 10, false, 0, 90},
        {"a grid's cell and spacing", 80, 6, true, 0, 126},  // cells of 120 in the grid
        {"a row taller than the view: the view", 900, 0, false, 0, 400},
        {"no rows: a tenth of the view", 0, 0, false, 0, 40},
        {"the sensitivity set", 80, 10, false, 25, 25},
    };
    for (const Case& c : cases) {
        List list;
        if (c.grid) {
            auto* grid = list.content->AddComponent<GridLayoutGroup>();
            // The cells are 120 high while the children are 80, so the expected 120 + 6 shows that
            // the cell sets the step.
            grid->SetCellSize({120, 120});
            grid->SetSpacing({c.spacing, c.spacing});
        } else if (c.rowHeight > 0) {
            list.content->AddComponent<VerticalLayoutGroup>()->SetSpacing(c.spacing);
        }
        if (c.rowHeight > 0)
            for (int i = 0; i < 3; ++i) RectChild(*list.content, "Row", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, c.rowHeight});
        list.scroll->scrollSensitivity = c.sensitivity;
        list.ui.Frames();
        // Back to the top once the rows are laid out, so the final y is exactly the distance of
        // one notch.
        list.content->rectTransform()->SetAnchoredPosition({0, 0});
        Input::PushScroll(kCenter, {0, -1});  // down a notch
        list.ui.Frames();
        EXPECT_NEAR(list.y(), c.moved, 1e-3f) << c.what;
    }
}

}  // namespace
}  // namespace platform
