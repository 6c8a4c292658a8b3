// Rect transforms: the anchor/pivot maths, what survives a resize or a new parent, and the layout
// pass that visits only what changed.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "platform/widgets/Layout.h"

namespace platform {
namespace {

using testing::RectChild;
using testing::UiWorld;

// Checks that a rectangle's size and place follow from its parent, anchors, pivot, anchored
// position and size delta. The first tests set those values and compare rectangles, local
// positions and world corners; later ones change a parent, a widget or the screen and look again,
// after a frame or straight away. Each test builds its UiWorld before its objects. The layout pass
// keeps shared counters, so its test compares them with a count taken earlier. Points are compared
// with a tolerance of 0.001 on each axis.
void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// The local position is a point between the two anchors, at the fraction given by the pivot, plus
// the anchored position. For the top strip, x is -100 + 0.5 * 400 = 100 and y is 100, the parent's
// upper edge.
struct AnchorCase {
    const char* name;
    // The size is the span between the anchors plus sizeDelta. With equal anchors sizeDelta is the
    // size itself; with a full stretch it is the difference from the parent, so the inset case
    // gets 400 - 20 = 380.
    Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rect rect;            // expected, in the child's own space
    Vector2 localXY;      // expected local position (relative to the parent's pivot)
};

// Parent: 400 × 200 with its pivot at (0.25, 0.5), so its rect spans x -100..300, y -100..100.
const AnchorCase kAnchorCases[] = {
    {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}, {-25, -10, 50, 20}, {100, 0}},
    {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {50, 20}, {0, 0, 50, 20}, {-90, -95}},
    {"upper-right, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -5}, {50, 20}, {-50, -20, 50, 20}, {290, 95}},
    {"stretch both, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {-190, -90, 380, 180}, {100, 0}},
    {"stretch width, top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {-200, -30, 400, 30}, {100, 100}},
    {"stretch height, left strip, pivot left", {0, 0}, {0, 1}, {0, 0.5f}, {5, 0}, {40, 0}, {0, -100, 40, 200}, {-95, 0}},
    {"stretch with offset pivot", {0.25f, 0}, {0.75f, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 200, 200}, {0, -100}},
};

class AnchorMaths : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorMaths, RectAndPositionFollowAnchorsPivotAndParent) {
    const AnchorCase& c = GetParam();
    UiWorld ui;
    auto parent = GameObject::CreateUI("Parent");
    parent->rectTransform()->SetPivot({0.25f, 0.5f});
    parent->rectTransform()->SetSizeDelta({400, 200});
    // This offset makes world and local positions differ, so the corner checks below cannot pass
    // on local values.
    parent->transform().localPosition = {1000, 500, 0};
    auto child = RectChild(*parent, "Child", c.anchorMin, c.anchorMax, c.pivot, c.anchored, c.sizeDelta);
    RectTransform& r = *child->rectTransform();

    EXPECT_EQ(r.rect(), c.rect) << c.name;
    ExpectNear({r.localPosition.x, r.localPosition.y}, c.localXY);
    ExpectNear(r.anchoredPosition(), c.anchored);
    // World corners: the parent only translates here.
    const auto corners = r.GetWorldCorners();
    // Corner 0 is the lower left and corner 2 the upper right. In the first case x is 1000 + 100 -
    // 25 = 1075.
    ExpectNear({corners[0].x, corners[0].y}, {1000 + c.localXY.x + c.rect.x, 500 + c.localXY.y + c.rect.y});
    ExpectNear({corners[2].x, corners[2].y},
               {1000 + c.localXY.x + c.rect.x + c.rect.width, 500 + c.localXY.y + c.rect.y + c.rect.height});
}

INSTANTIATE_TEST_SUITE_P(Cases, AnchorMaths, ::testing::ValuesIn(kAnchorCases), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest takes only letters, digits and underscores in these names, so "centre point"
    // becomes centre_point. The names must still differ after the replacement.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(RectLayout, OffsetsInsetsAndSizesAreViewsOfTheSameRect) {
    UiWorld ui;
    auto parent = GameObject::CreateUI("Parent");
    parent->rectTransform()->SetSizeDelta({400, 200});
    auto child = RectChild(*parent, "Child", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform& r = *child->rectTransform();
    // With the anchors on the parent's corners, the offsets are distances from those corners: 400
    // - 10 - 30 = 360 wide and 200 - 20 - 40 = 140 high.
    r.SetOffsetMin({10, 20});
    r.SetOffsetMax({-30, -40});
    EXPECT_EQ(r.rect().width, 360);
    EXPECT_EQ(r.rect().height, 140);
    ExpectNear(r.offsetMin(), {10, 20});
    ExpectNear(r.offsetMax(), {-30, -40});

    r.SetInsetAndSizeFromParentEdge(RectEdge::Top, 15, 50);
    EXPECT_EQ(r.rect().height, 50);
    EXPECT_NEAR(r.GetWorldCorners()[1].y, 100 - 15, 1e-3f);  // its top edge, 15 below the parent's top
    // The horizontal anchors still span the parent's 400, so a width of 120 means a size delta of
    // -280.
    r.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 120);
    EXPECT_EQ(r.rect().width, 120);
}

TEST(RectLayout, AParentResizeKeepsTheAnchoredPositionAndMovesTheChild) {
    UiWorld ui;
    auto parent = GameObject::CreateUI("Parent");
    parent->rectTransform()->SetSizeDelta({400, 200});
    auto corner = RectChild(*parent, "Corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    EXPECT_EQ(corner->transform().localPosition.x, 190);
    parent->rectTransform()->SetSizeDelta({600, 200});
    // The frame runs the layout pass, which moves the child to 300 - 10 = 290.
    ui.Frames();
    EXPECT_EQ(corner->transform().localPosition.x, 290);
    ExpectNear(corner->rectTransform()->anchoredPosition(), {-10, -10});
    // A write to the local position is seen as a new anchored position at once.
    corner->transform().localPosition.x = 250;
    ExpectNear(corner->rectTransform()->anchoredPosition(), {-50, -10});
}

TEST(RectLayout, NewParentKeepsLocalLayoutOrWorldPositionAsAsked) {
    UiWorld ui;
    auto a = GameObject::CreateUI("A");
    a->rectTransform()->SetSizeDelta({400, 400});
    auto b = GameObject::CreateUI("B");
    b->rectTransform()->SetSizeDelta({200, 200});
    b->transform().localPosition = {1000, 0, 0};
    auto item = RectChild(*a, "Item", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {10, 10});

    // False keeps the layout values, so the item lands at the same inset from B's corner, at 1080,
    // 80 in the world.
    item->transform().SetParent(&b->transform(), false);
    ExpectNear(item->rectTransform()->anchoredPosition(), {-20, -20});
    EXPECT_NEAR(item->transform().position().x, 1000 + 100 - 20, 1e-3f);

    const Vector3 before = item->transform().position();
    // True keeps the world position, so the anchored position has to change: measured from A's
    // corner at 200, 200 it becomes 880, -120.
    item->transform().SetParent(&a->transform(), true);
    ui.Frames();
    EXPECT_NEAR(item->transform().position().x, before.x, 1e-3f);
    EXPECT_NEAR(item->transform().position().y, before.y, 1e-3f);
    ExpectNear(item->rectTransform()->anchoredPosition(), {before.x - 200, before.y - 200});
}

// Root ── A ── a0, a1, a2 (stretched)      B ── b0, b1, b2 (stretched)
struct Tree {
    std::shared_ptr<GameObject> root, a, b;
    explicit Tree() {
        root = GameObject::CreateUI("Root");
        root->rectTransform()->SetSizeDelta({1000, 1000});
        // A takes the left half and B the right, each 500 wide; the leaves below are 10 smaller on
        // both axes, so 490 wide.
        a = RectChild(*root, "A", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        b = RectChild(*root, "B", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        for (auto* p : {a.get(), b.get()})
            for (int i = 0; i < 3; ++i) RectChild(*p, p->name() + std::to_string(i), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-10, -10});
    }
};

TEST(RectLayout, TheFramePassVisitsOnlyTheChangedSubtree) {
    UiWorld ui;
    Tree t;
    // Building the tree queues layout work of its own. This frame clears it, so the counts below
    // show only what the test changes.
    ui.Frames();
    const auto settled = UiLayout::stats();
    ui.Frames(3);
    EXPECT_EQ(UiLayout::stats().rectsLaidOut, settled.rectsLaidOut) << "a frame without changes lays out nothing";
    EXPECT_EQ(UiLayout::pendingCount(), 0u);

    t.a->rectTransform()->SetSizeDelta({-100, 0});
    // Only the changed rectangle is queued; its children add to the count of laid out rectangles,
    // not to this one.
    EXPECT_EQ(UiLayout::pendingCount(), 1u);
    ui.Frames();
    EXPECT_EQ(UiLayout::stats().rectsLaidOut - settled.rectsLaidOut, 4u) << "A and its three children only";
    EXPECT_EQ(t.a->transform().GetChild(0)->gameObject()->rectTransform()->rect().width, 500 - 100 - 10);
    EXPECT_EQ(t.b->transform().GetChild(0)->gameObject()->rectTransform()->rect().width, 500 - 10);

    // Moving a widget changes no rectangle: nothing to lay out.
    const auto moved = UiLayout::stats();
    t.b->rectTransform()->SetAnchoredPosition({30, 0});
    ui.Frames();
    EXPECT_EQ(UiLayout::stats().rectsLaidOut, moved.rectsLaidOut);

    // A read between frames lays out what it needs, once.
    t.root->rectTransform()->SetSizeDelta({800, 1000});
    // The leaf's width depends on B and the root, so the read has to settle those first: 800 / 2 -
    // 10 = 390.
    EXPECT_EQ(t.b->transform().GetChild(2)->gameObject()->rectTransform()->rect().width, 400 - 10);
    const auto afterRead = UiLayout::stats();
    ui.Frames();
    EXPECT_EQ(UiLayout::stats().rectsLaidOut, afterRead.rectsLaidOut);
}

TEST(RectLayout, RootCanvasFollowsTheScreenAndItsScale) {
    UiWorld ui({1080, 1920});
    auto canvasGo = ui.Canvas();
    auto* canvas = canvasGo->GetComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {540, 960};
    canvas->matchWidthOrHeight = 0.5f;
    ui.Frames();
    EXPECT_NEAR(canvas->effectiveScaleFactor(), 2.0f, 1e-4f);
    // Size and position match for different reasons: the size is the screen divided by the scale
    // of 2, the position is the middle of the screen in pixels.
    EXPECT_EQ(canvasGo->rectTransform()->size(), (Vector2{540, 960}));
    EXPECT_EQ(canvasGo->transform().position(), (Vector3{540, 960, 0}));

    Device::SetScreenSize({1920, 1080});
    ui.Frames();
    // The two ratios are blended as logarithms, which gives a geometric mean: 3.556 * 1.125 = 4,
    // whose root is 2. A plain average would give 2.34.
    EXPECT_NEAR(canvas->effectiveScaleFactor(), std::exp2(0.5f * (std::log2(1920.0f / 540) + std::log2(1080.0f / 960))), 1e-4f);
    // The scale is 2 before and after the turn, so it is the width that shows the canvas
    // following: 960 * 2 = 1920, where the old 540 would give 1080.
    EXPECT_NEAR(canvasGo->rectTransform()->size().x * canvas->effectiveScaleFactor(), 1920, 1e-2f);
}

}  // namespace
}  // namespace platform
