// Layout groups: rows, columns and grids that place their children, and that lay out again when a
// child changes, appears or goes away.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/widgets/LayoutGroup.h"

namespace platform {
namespace {

using testing::RectChild;
using testing::UiWorld;

// Upper-left corner of a child relative to the group's upper-left corner (y downwards), and size.
Rect Placed(const GameObject& group, const GameObject& child) {
    // Corners 0, 1 and 2 are lower left, upper left and upper right. World y grows upwards, so the
    // child's top is subtracted from the group's to get a distance downwards.
    const auto g = group.rectTransform()->GetWorldCorners();
    const auto c = child.rectTransform()->GetWorldCorners();
    return {c[1].x - g[1].x, g[1].y - c[1].y, c[2].x - c[1].x, c[1].y - c[0].y};
}

// A group object with centred children of given sizes and no layout component yet; the tests add
// the one they need, so it also serves for columns and grids. The index in kids is the creation
// order and stays the same when siblings are reordered.
struct Row {
    std::shared_ptr<GameObject> group;
    std::vector<std::shared_ptr<GameObject>> kids;
    // The world is not read, but asking for it means one exists before objects are created.
    Row(UiWorld&, Vector2 size, std::vector<Vector2> childSizes) {
        group = GameObject::CreateUI("Group");
        group->rectTransform()->SetSizeDelta(size);
        for (size_t i = 0; i < childSizes.size(); ++i)
            kids.push_back(RectChild(*group, "c" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, childSizes[i]));
    }
};

TEST(LayoutGroups, HorizontalRowWithPaddingSpacingAndAlignment) {
    UiWorld ui;
    Row row(ui, {400, 100}, {{50, 20}, {60, 30}});
    auto* h = row.group->AddComponent<HorizontalLayoutGroup>();
    h->SetPadding({10, 20, 5, 15});
    h->SetSpacing(8);
    // Without expansion the children stay packed as one block, which the alignment can then push
    // to the right.
    h->SetChildForceExpandWidth(false);
    h->SetChildForceExpandHeight(false);
    h->SetChildAlignment(Alignment::MiddleRight);
    ui.Frames();
    // Inner area x 10..380, y 5..85; the row is 50 + 8 + 60 = 118 wide, flush right, centred.
    EXPECT_EQ(Placed(*row.group, *row.kids[0]), (Rect{380 - 118, 5 + (80 - 20) / 2.0f, 50, 20}));
    EXPECT_EQ(Placed(*row.group, *row.kids[1]), (Rect{380 - 60, 5 + (80 - 30) / 2.0f, 60, 30}));
}

TEST(LayoutGroups, ControlledSizesShareTheFreeSpaceByFlexibleWeight) {
    UiWorld ui;
    Row column(ui, {100, 400}, {{10, 10}, {10, 10}, {10, 10}});
    auto* v = column.group->AddComponent<VerticalLayoutGroup>();
    v->SetControlChildWidth(true);
    v->SetControlChildHeight(true);
    v->SetSpacing(10);
    auto* fixed = column.kids[0]->AddComponent<LayoutElement>();
    fixed->preferredHeight = 80;
    // An explicit 0 keeps this child at 80 and out of the sharing, while a child with no weight
    // set takes part with 1.
    fixed->flexibleHeight = 0;
    column.kids[2]->AddComponent<LayoutElement>()->flexibleHeight = 3;
    ui.Frames();
    // 400 - 80 - 2 × 10 spacing = 300 free for the other two (their preferred 10 each): 1 : 3.
    EXPECT_EQ(Placed(*column.group, *column.kids[0]), (Rect{0, 0, 100, 80}));
    // After both preferred heights 280 remain, split into 70 and 210. The tops follow as 80 + 10 =
    // 90 and 90 + 80 + 10 = 180, and the last child ends at 400.
    EXPECT_EQ(Placed(*column.group, *column.kids[1]), (Rect{0, 90, 100, 10 + 70}));
    EXPECT_EQ(Placed(*column.group, *column.kids[2]), (Rect{0, 180, 100, 10 + 210}));
}

// Each step builds on the one before: the first child stays inactive to the end, and the second
// keeps its width of 120.
TEST(LayoutGroups, AChildSwitchedOffResizedOrAddedLaysTheGroupOutAgain) {
    UiWorld ui;
    Row row(ui, {400, 100}, {{50, 50}, {50, 50}, {50, 50}});
    auto* h = row.group->AddComponent<HorizontalLayoutGroup>();
    // Height expansion is left alone because the checks below look at x alone.
    h->SetChildForceExpandWidth(false);
    ui.Frames();
    EXPECT_EQ(Placed(*row.group, *row.kids[2]).x, 100);

    row.kids[0]->SetActive(false);
    ui.Frames();
    EXPECT_EQ(Placed(*row.group, *row.kids[1]).x, 0);
    EXPECT_EQ(Placed(*row.group, *row.kids[2]).x, 50);

    row.kids[1]->rectTransform()->SetSizeDelta({120, 50});
    ui.Frames();
    EXPECT_EQ(Placed(*row.group, *row.kids[2]).x, 120);

    row.kids[2]->transform().SetAsFirstSibling();
    ui.Frames();
    EXPECT_EQ(Placed(*row.group, *row.kids[2]).x, 0);
    EXPECT_EQ(Placed(*row.group, *row.kids[1]).x, 50);

    auto late = RectChild(*row.group, "late", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 30});
    ui.Frames();
    // The reordered child takes 50 and the widened one 120, so the newcomer starts at 170.
    EXPECT_EQ(Placed(*row.group, *late).x, 170);

    // Destroyed at the end of a frame, and laid out without it in that same frame.
    World::Destroy(row.kids[2].get());
    ui.Frames();
    EXPECT_EQ(Placed(*row.group, *row.kids[1]).x, 0);
    EXPECT_EQ(Placed(*row.group, *late).x, 120);
}

// One fill order with the cells it should give. Columns count from the left and rows from the top,
// whichever corner the filling starts from.
struct GridCase {
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Constraint constraint;
    int count;
    std::vector<Vector2> cells;  // expected column/row of each child
};

TEST(LayoutGroups, GridFillsFromItsCornerAlongItsAxis) {
    using G = GridLayoutGroup;
    const GridCase cases[] = {
        // 230 wide fits two 100-cells with 10 spacing.
        {G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::Flexible, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
        {G::Corner::UpperRight, G::Axis::Horizontal, G::Constraint::Flexible, 0, {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 2}}},
        {G::Corner::LowerLeft, G::Axis::Vertical, G::Constraint::FixedRowCount, 2, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}}},
        {G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::FixedColumnCount, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
    };
    for (const GridCase& c : cases) {
        UiWorld ui;
        // The children's own size of 7 must give way to the grid's 100 by 100 cell, whose step
        // with spacing is 110. Two columns need 210 of the 230 available and three would need 320,
        // yet the fixed count of three is kept even though it overflows.
        Row grid(ui, {230, 400}, std::vector<Vector2>(5, Vector2{7, 7}));
        auto* g = grid.group->AddComponent<GridLayoutGroup>();
        g->SetSpacing({10, 10});
        g->SetStartCorner(c.corner);
        g->SetStartAxis(c.axis);
        g->SetConstraint(c.constraint);
        // The flexible cases carry a count of 0, which the setter rejects by throwing, so it is
        // not called for them.
        if (c.count > 0) g->SetConstraintCount(c.count);
        ui.Frames();
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(Placed(*grid.group, *grid.kids[i]), (Rect{c.cells[i].x * 110, c.cells[i].y * 110, 100, 100}))
                << "case corner " << static_cast<int>(c.corner) << ", child " << i;
    }
    // The loop's worlds are gone by now, and creating the object for the exception check needs a
    // live one.
    UiWorld ui;
    EXPECT_THROW(GameObject::CreateUI("G")->AddComponent<GridLayoutGroup>()->SetConstraintCount(0), std::invalid_argument);
}

}  // namespace
}  // namespace platform
