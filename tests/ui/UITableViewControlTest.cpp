// The recycling table view: gradual creation, the live cell count, recycling by scroll position
// along both axes, and the errors of its callbacks and sizes.
#include "ui/UITableViewControl.h"

#include <map>
#include <set>
#include <stdexcept>

#include "UiFixture.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Input.h"
#include "platform/widgets/ScrollView.h"
#include "platform/world/RectTransform.h"

namespace tavimoor::testing_ui {
namespace {

using platform::GameObject;
using platform::RectTransform;
using platform::Vector2;

class TableViewTest : public UiFixture {
protected:
    // A scroll view `viewSize` big with a content object and an inactive cell template inside.
    UITableViewControl& MakeView(int32_t axis = 1, Vector2 viewSize = {600, 1000}, Vector2 cell = {600, 100},
                                 Vector2 cellPivot = {0.5f, 0.5f}, Vector2 viewPivot = {0, 1}, Vector2 contentPivot = {0, 1}) {
        canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<platform::Canvas>();
        view = GameObject::CreateUI("View");
        view->transform().SetParent(&canvas->transform(), false);
        view->rectTransform()->SetSizeDelta(viewSize);
        view->rectTransform()->SetPivot(viewPivot);
        content = GameObject::CreateUI("Content");
        content->transform().SetParent(&view->transform(), false);
        RectTransform* c = content->rectTransform();
        // Both anchors lie on the view's top-left corner, so the content's anchored position is
        // measured from there.
        c->SetAnchors({0, 1}, {0, 1});
        c->SetPivot(contentPivot);
        auto cellTemplate = GameObject::CreateUI("Template");
        cellTemplate->transform().SetParent(&content->transform(), false);
        cellTemplate->rectTransform()->SetSizeDelta(cell);
        cellTemplate->rectTransform()->SetPivot(cellPivot);
        auto* scroll = view->AddComponent<platform::ScrollView>();
        scroll->content = platform::Ref<RectTransform>(std::static_pointer_cast<RectTransform>(c->shared_from_this()));
        auto tv = std::make_shared<UITableViewControl>();
        // The axis, the cell size and the template are set before the component is attached, so it
        // never runs a frame without them. Axis 1 scrolls vertically and 0 horizontally.
        tv->startAxis = axis;
        tv->cellSize = cell;
        tv->cellTemplate = platform::Ref<GameObject>(cellTemplate);
        view->AddComponent(tv);
        table = tv.get();
        return *tv;
    }

    // Items 0..n-1; fills count how often each index was filled.
    void InitWith(int32_t n, bool load = true) {
        // Set before Init, which asks for the count. The count callback reads this field each
        // time, so a test can change it and call AddData to report a new length.
        items = n;
        table->Init([this](UITableViewControl*) { return items; },
                    [this](UITableViewControl*, int32_t idx, GameObject* cell) {
                        ++fills[idx];
                        lastCell[idx] = cell;
                    },
                    load);
    }

    std::set<int32_t> Keys() const {
        std::set<int32_t> keys;
        for (const auto& [k, c] : table->activityCells) keys.insert(k);
        return keys;
    }
    // Keys are consecutive from curIdx and every cell is named after its key.
    void ExpectConsistent() const {
        // Relies on activityCells being iterated in ascending key order. With curIdx 2 and 12 live
        // cells the keys must be 2 to 13 without a gap.
        int32_t k = table->curIdx;
        for (const auto& [key, cell] : table->activityCells) {
            EXPECT_EQ(key, k++);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->name(), "Cell" + std::to_string(key));
        }
    }
    // Moves the content directly, without a drag. A larger y pushes it up and so scrolls towards
    // the end of the list; the table notices on its next frame.
    void MoveContentY(float y) { content->transform().localPosition.y = y; }

    std::shared_ptr<GameObject> canvas, view, content;
    UITableViewControl* table = nullptr;
    int32_t items = 0;
    std::map<int32_t, int> fills;
    std::map<int32_t, GameObject*> lastCell;
};

TEST_F(TableViewTest, FiftyItemsMakeTwelveCellsOnTwelveFramesWithKeysInOrder) {
    MakeView();
    InitWith(50);
    // The view is 1000 high and a cell 100, so 10 cells fit; two more are kept for the cells cut
    // off at the edges while scrolling. The content's height covers all items: 50 * 100 = 5000.
    EXPECT_EQ(table->activityCellCount, 12);
    EXPECT_FLOAT_EQ(content->rectTransform()->size().y, 5000);
    EXPECT_FLOAT_EQ(content->rectTransform()->size().x, 600);
    EXPECT_FALSE(table->IsLoadFinish());
    // One cell is made per frame, so a long list does not stall a single frame. Loading counts as
    // finished once the twelfth exists.
    for (int frame = 1; frame <= 12; ++frame) {
        Frames(1);
        EXPECT_EQ(static_cast<int>(table->activityCells.size()), frame);
    }
    EXPECT_TRUE(table->IsLoadFinish());
    EXPECT_EQ(Keys(), (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    GameObject* cell3 = table->GetCell(3);
    ASSERT_NE(cell3, nullptr);
    EXPECT_EQ(cell3->transform().parent(), &content->transform());
    EXPECT_TRUE(cell3->activeSelf());
    // The cell's pivot is its centre: x is half of 600, and y is 3 * 100 + 50 = 350 downwards,
    // hence negative.
    EXPECT_FLOAT_EQ(cell3->transform().localPosition.x, 300);
    EXPECT_FLOAT_EQ(cell3->transform().localPosition.y, -350) << "its top 3 pitches down, its pivot the centre";
    EXPECT_EQ(table->GetCell(20), nullptr);
    ExpectConsistent();
}

TEST_F(TableViewTest, LiveCountFollowsTheItemsThatFit) {
    struct Case {
        // The live count is the smaller of the item count and 12, so 11 items give 11 cells, while
        // 13 and a million both give 12.
        int32_t items, live;
    } cases[] = {{8, 8}, {10, 10}, {11, 11}, {12, 12}, {13, 12}, {1000000, 12}, {0, 0}};
    MakeView();
    for (const auto& c : cases) {
        // Init on a table already in use starts it over with the new count.
        InitWith(c.items);
        EXPECT_EQ(table->activityCellCount, c.live) << c.items << " items";
    }
    EXPECT_TRUE(table->IsLoadFinish()) << "0 items: finished at once";
    Frames(2);
    EXPECT_TRUE(table->activityCells.empty());
    // With no items the first index stays 0 wherever the content is moved.
    MoveContentY(500);
    Frames(1);
    EXPECT_EQ(table->curIdx, 0);
}

TEST_F(TableViewTest, ScrollingRecyclesOnlyTheCellsThatLeave) {
    MakeView();
    InitWith(50);
    Frames(12);
    fills.clear();
    GameObject* first = table->GetCell(0);
    // 250 / 100 rounds down to a first index of 2, so the window becomes 2 to 13. Cells 0 and 1
    // leave it and are filled again as 12 and 13; the other ten are not touched.
    MoveContentY(250);  // 2.5 cells
    Frames(1);
    EXPECT_EQ(table->curIdx, 2);
    EXPECT_EQ(fills, (std::map<int32_t, int>{{12, 1}, {13, 1}}));
    EXPECT_TRUE(table->GetCell(12) == first || table->GetCell(13) == first) << "the cell object is reused";
    // Keys that leave the window are gathered here only during the update; none may stay behind
    // once their cells have been reused.
    EXPECT_TRUE(table->unuseKey.empty());
    // 13 * 100 + 50, the place of the new key and not of the one the cell had before.
    EXPECT_FLOAT_EQ(table->GetCell(13)->transform().localPosition.y, -1350);
    ExpectConsistent();

    fills.clear();
    // A position before the start would give a negative index, which is held at 0. Cells 0 and 1
    // are filled again, and repeating the move fills nothing.
    MoveContentY(-150);  // pulled past the start
    Frames(1);
    EXPECT_EQ(table->curIdx, 0);
    MoveContentY(-150);
    Frames(1);
    EXPECT_EQ(fills.size(), 2u) << "back to 0 once, then nothing";
    ExpectConsistent();
}

TEST_F(TableViewTest, AJumpToTheEndMovesEveryCellOnceAndTheFirstIndexStopsAt38) {
    MakeView();
    InitWith(50);
    Frames(12);
    fills.clear();
    // Far past the end: 100000 / 100 would be index 1000, but the last full window of 12 starts at
    // 50 - 12 = 38. The windows 0 to 11 and 38 to 49 share no key, so every cell is filled once.
    MoveContentY(100000);
    Frames(1);
    EXPECT_EQ(table->curIdx, 38);
    EXPECT_EQ(fills.size(), 12u);
    for (const auto& [idx, n] : fills) {
        EXPECT_EQ(n, 1);
        EXPECT_GE(idx, 38);
    }
    fills.clear();
    // 3950 / 100 gives 39, which is held at 38 again, so nothing changes and nothing is filled.
    MoveContentY(3950);
    Frames(1);
    EXPECT_EQ(table->curIdx, 38);
    EXPECT_TRUE(fills.empty());
    ExpectConsistent();
}

TEST_F(TableViewTest, HorizontalCellsSitAPitchApartWhateverTheirPivot) {
    MakeView(0, {1000, 200}, {100, 200}, {0.25f, 0.75f});
    InitWith(30);
    Frames(12);
    EXPECT_EQ(table->activityCellCount, 12);
    EXPECT_FLOAT_EQ(content->rectTransform()->size().x, 3000);
    Vector2 p = table->GetCell(4)->rectTransform()->anchoredPosition();
    // The pivot is a quarter of the width from the left: 4 * 100 + 25 = 425. Its height of 0.75
    // lies a quarter of 200 below the top, hence -50.
    EXPECT_FLOAT_EQ(p.x, 425);
    EXPECT_FLOAT_EQ(p.y, -50);
    fills.clear();
    // A horizontal list scrolls forwards with a negative x. 350 / 100 rounds down to 3, so three
    // cells leave and three are filled.
    content->rectTransform()->SetAnchoredPosition({-350, 0});
    Frames(1);
    EXPECT_EQ(table->curIdx, 3);
    EXPECT_EQ(fills.size(), 3u);
    ExpectConsistent();
}

// Whatever the pivots of the view, the content and the cell template, the list starts at the
// view's top-left corner (the left for a horizontal list), cell k's top-left corner k pitches from
// there, every cell of the window inside the view across the axis; and scrolling counts from there.
TEST_F(TableViewTest, CellsStartAtTheViewsCornerWhateverThePivots) {
    struct Case {
        int32_t axis;
        Vector2 view, content, cell;
    } cases[] = {
        {1, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}}, {1, {0.5f, 1}, {0, 1}, {0.5f, 1}}, {1, {0, 1}, {0.5f, 1}, {0.5f, 1}},
        {1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, {1, {1, 0}, {1, 0}, {0, 0}}, {1, {0.5f, 1}, {0.5f, 1}, {0, 1}},
        {0, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}}, {0, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}}, {0, {1, 0}, {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        const bool vertical = c.axis == 1;
        SCOPED_TRACE(::testing::Message() << (vertical ? "vertical" : "horizontal") << " view pivot " << c.view.x << ","
                                          << c.view.y << " content " << c.content.x << "," << c.content.y << " cell "
                                          << c.cell.x << "," << c.cell.y);
        // Cells narrower than the view across the axis, so that centring shows.
        const Vector2 viewSize = vertical ? Vector2{600, 1000} : Vector2{1000, 300};
        const Vector2 cell = vertical ? Vector2{500, 100} : Vector2{100, 300};
        MakeView(c.axis, viewSize, cell, c.cell, c.view, c.content);
        InitWith(30);
        Frames(12);
        // Works with world corners, so the pivots under test do not enter the measurement itself.
        const auto corners = [](GameObject* go) {
            const auto w = go->rectTransform()->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
            return std::array<float, 4>{w[0].x, w[1].y, w[2].x, w[0].y};  // left, top, right, bottom
        };
        // Taken once, because only the content moves and the view stays where it is.
        const std::array<float, 4> v = corners(view.get());
        for (float scrolled : {0.0f, 250.0f}) {
            if (scrolled > 0) {
                RectTransform* rt = content->rectTransform();
                // Added to the present position instead of being set, since where the content
                // rests depends on the pivots of the case.
                if (vertical) rt->localPosition.y += scrolled;
                else rt->localPosition.x -= scrolled;
                Frames(1);
                EXPECT_EQ(table->curIdx, 2);
            }
            for (const auto& [k, ref] : table->activityCells) {
                const std::array<float, 4> r = corners(ref.get());
                // The distance of the cell's leading edge from the view's. Cell 2 scrolled by 250
                // gives 200 - 250 = -50, so it begins 50 before the edge.
                const float slot = static_cast<float>(k) * 100 - scrolled;
                if (vertical) {
                    EXPECT_NEAR(r[1], v[1] - slot, 1e-3) << "top of cell " << k;
                    // A cell is 500 wide in a view of 600, which leaves 50 on each side.
                    // Horizontal cells are as high as the view, so their tops and bottoms meet its
                    // edges.
                    EXPECT_NEAR(r[0], v[0] + 50, 1e-3) << "left of cell " << k << ", centred";
                    EXPECT_NEAR(r[2], v[2] - 50, 1e-3) << "right of cell " << k;
                } else {
                    EXPECT_NEAR(r[0], v[0] + slot, 1e-3) << "left of cell " << k;
                    EXPECT_NEAR(r[1], v[1], 1e-3) << "top of cell " << k;
                    EXPECT_NEAR(r[3], v[3], 1e-3) << "bottom of cell " << k;
                }
            }
        }
        // Grown by AddData, the list keeps its place.
        items = 60;
        table->AddData();
        // The content has become longer, but the scroll position of 250 must hold, so cell 2 still
        // begins 50 before the view's edge.
        Frames(1);
        EXPECT_EQ(table->curIdx, 2);
        const std::array<float, 4> r = corners(table->GetCell(2));
        if (vertical) EXPECT_NEAR(r[1], v[1] + 50, 1e-3);
        else EXPECT_NEAR(r[0], v[0] - 50, 1e-3);
        // The next case builds another canvas in the same world, so this one is removed at once
        // with all that hangs under it.
        platform::World::DestroyImmediate(canvas.get());
        fills.clear();
    }
}

TEST_F(TableViewTest, AddDataGrowsWithoutRefillingAndAShrinkStartsOver) {
    MakeView();
    InitWith(5);
    Frames(5);
    fills.clear();
    items = 20;
    // The live count rises from 5 to 12, so 7 frames bring the missing cells 5 to 11, and the
    // first five keep their contents.
    table->AddData();
    EXPECT_EQ(table->activityCellCount, 12);
    Frames(7);
    EXPECT_EQ(fills.size(), 7u) << "only the new cells are filled";
    EXPECT_EQ(fills.count(0), 0u);
    MoveContentY(600);
    Frames(1);
    EXPECT_EQ(table->curIdx, 6);

    items = 3;  // fewer than the cells alive, and the window past the end
    // A count of 3 is below the 12 cells alive, so the table drops its window at index 6 and
    // builds again from 0.
    table->AddData();
    EXPECT_EQ(table->curIdx, 0);
    EXPECT_EQ(table->activityCellCount, 3);
    // Three cells need three frames; the fourth shows that no more follow.
    Frames(4);
    EXPECT_EQ(Keys(), (std::set<int32_t>{0, 1, 2}));
    ExpectConsistent();
}

TEST_F(TableViewTest, BadCountsAndSizesRaiseAndLeaveAConsistentView) {
    MakeView();
    EXPECT_THROW(table->ReloadData(), std::runtime_error) << "before Init";
    InitWith(50);
    Frames(12);
    // Replaces the count callback directly, without Init, so the table keeps its 12 cells until it
    // asks for the count.
    table->gcHandler = [](UITableViewControl*) -> int32_t { throw std::runtime_error("count failed"); };
    // AddData asks for the count before it changes anything, so an error leaves the table as it
    // was.
    EXPECT_THROW(table->AddData(), std::runtime_error);
    EXPECT_EQ(table->cellCount, 50) << "AddData changes nothing when the count fails";
    EXPECT_EQ(table->activityCells.size(), 12u);
    // ReloadData empties the table before it asks, so an error leaves it with no cells. It must
    // then count as finished, or the following frames would go on creating.
    EXPECT_THROW(table->ReloadData(), std::runtime_error);
    EXPECT_EQ(table->cellCount, 0);
    EXPECT_EQ(table->activityCellCount, 0);
    EXPECT_TRUE(table->activityCells.empty());
    EXPECT_TRUE(table->IsLoadFinish());
    Frames(2);
    table->gcHandler = [](UITableViewControl*) { return -1; };
    EXPECT_THROW(table->ReloadData(), std::runtime_error);

    table->gcHandler = [](UITableViewControl*) { return 50; };
    // The table scrolls vertically, so this zero is the distance from one cell to the next,
    // without which no index can be worked out.
    table->cellSize = {600, 0};
    try {
        table->ReloadData();
        ADD_FAILURE() << "a zero pitch loads";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cellSize along the scroll axis must be positive"), std::string::npos) << e.what();
    }
    // Now the zero lies across the scroll direction, where it plays no part in the indices.
    table->cellSize = {0, 100};  // the other axis does not matter
    EXPECT_NO_THROW(table->ReloadData());
}

TEST_F(TableViewTest, WithoutUpdateCellCellsAreStillMadeAndRecycled) {
    MakeView();
    // The second callback may be null: cells are then created, named and moved as usual, only
    // never filled.
    table->Init([](UITableViewControl*) { return 50; }, nullptr, true);
    Frames(12);
    MoveContentY(250);
    Frames(1);
    EXPECT_NE(table->GetCell(13), nullptr);
    ExpectConsistent();
}

TEST_F(TableViewTest, DraggingTheScrollViewScrollsTheList) {
    MakeView();
    InitWith(50);
    Frames(12);
    view->AddComponent<platform::Image>();  // the drag surface
    // Input reaches the scroll view through an event system, which the other tests do not need
    // because they move the content themselves.
    GameObject::Create("Events")->AddComponent<platform::EventSystem>();
    fills.clear();
    // The view's top-left corner is the screen's centre: drag up by 300 pixels inside it.
    platform::Input::PushMouseDown({700, 100});
    Frames(1);
    // 15 moves of 20 pixels, each on its own frame, so that the scroll view sees a continuous drag
    // and not one jump.
    for (int y = 120; y <= 400; y += 20) {
        platform::Input::PushMouseMove({700, static_cast<float>(y)});
        Frames(1);
    }
    platform::Input::PushMouseUp({700, 400});
    Frames(1);
    // The 300 pixels equal three cells; asking for at least two leaves some room in how the drag
    // is turned into scrolling.
    EXPECT_GE(table->curIdx, 2);
    EXPECT_FALSE(fills.empty());
    ExpectConsistent();
}

}  // namespace
}  // namespace tavimoor::testing_ui
