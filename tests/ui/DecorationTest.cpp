// Safe-area fitting and the two background decorations.
#include <set>

#include "UiFixture.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Screen.h"
#include "platform/world/Time.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"

namespace tavimoor::testing_ui {
namespace {

using platform::GameObject;
using platform::Rect;
using platform::Vector2;

using DecorationTest = UiFixture;

// On an overlay canvas world units are screen pixels, so the moves read directly.
TEST_F(DecorationTest, ElementsMoveIntoTheSafeAreaByTheirOverlap) {
    // A Rect is x, y, width, height. An element centred at y 100 and 100 tall spans 50 to 150, so
    // a safe area starting at 80 lifts it by 30. A safe area from x 44 ends at 1044, so an element
    // reaching 1060 moves by -16. When both borders are crossed, the lower or left one decides: 50
    // to 950 against 100 to 900 moves by +50.
    struct Case {
        const char* what;
        Rect safe;
        Vector2 center, size;
        Vector2 moved;  // expected shift of the element
    } cases[] = {
        {"inside", {0, 0, 1000, 1000}, {500, 500}, {100, 100}, {0, 0}},
        {"below a bottom bar", {0, 80, 1000, 920}, {500, 100}, {100, 100}, {0, 30}},
        {"past the right edge", {44, 0, 1000, 1000}, {1010, 500}, {100, 100}, {-16, 0}},
        {"touching the border stays", {0, 80, 1000, 920}, {500, 130}, {100, 100}, {0, 0}},
        {"taller than the safe area moves up only", {0, 100, 1000, 800}, {500, 500}, {100, 900}, {0, 50}},
        {"wider: the left edge wins", {100, 0, 800, 1000}, {500, 500}, {900, 100}, {50, 0}},
    };
    for (const auto& c : cases) {
        platform::Device::SetSafeArea(c.safe);
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<platform::Canvas>();
        auto go = GameObject::CreateUI("Element");
        go->transform().SetParent(&canvas->transform(), false);
        go->rectTransform()->SetSizeDelta(c.size);
        // The canvas takes the screen's size during a frame, so the world position is set after
        // it.
        Frames(1);
        go->transform().SetPosition({c.center.x, c.center.y, 0});
        // Added last, because the fit at start reads the size and position set above.
        go->AddComponent<UIAutoInSafeArea>();
        Frames(1);  // it acts when it starts
        platform::Vector3 p = go->transform().position();
        EXPECT_NEAR(p.x - c.center.x, c.moved.x, 1e-3) << c.what;
        EXPECT_NEAR(p.y - c.center.y, c.moved.y, 1e-3) << c.what;
        // The element goes with its parent canvas, so nothing is left in the world for the next
        // case.
        platform::World::DestroyImmediate(canvas.get());
    }
}

TEST_F(DecorationTest, TheUiScaleComesFromTheTopCanvas) {
    UIManager& ui = MakeRoot();
    Frames(1);
    // The element is neither scaled nor a child of this canvas, so the factor 2 can reach the
    // calculation only through Canvas_Top.
    ui.Canvas_Top->transform().localScale = {2, 2, 1};
    platform::Device::SetSafeArea(Rect{0, 80, 1000, 920});
    auto go = GameObject::CreateUI("Element");
    go->rectTransform()->SetSizeDelta({100, 100});
    go->transform().SetPosition({500, 150, 0});
    auto* fit = go->AddComponent<UIAutoInSafeArea>();
    fit->DoIt();  // lower edge at 150 - 2 × 50 = 50
    // The edge at 50 lies 30 below the safe area's 80, hence 150 + 30. At scale 1 the edge would
    // be at 100 and the element would stay at 150.
    EXPECT_NEAR(go->transform().position().y, 180, 1e-3);
}

TEST_F(DecorationTest, BackgroundsScrollAtTheirSpeedAndTurnAboutTheScreenAxis) {
    auto go = GameObject::CreateUI("BG");
    auto* raw = go->AddComponent<platform::RawImage>();
    auto anim = std::make_shared<UIComponent_BGAnim>();
    // The values are set before the component is attached, so they are in place when it starts.
    anim->speed = 0.5f;
    anim->rotation_z = 30;
    go->AddComponent(anim);
    Frames(1);  // start: no time passed yet on the first frame's update, or one frame's worth
    float before = raw->uvRect.x;
    Frames(100);  // 2 s at 50 frames a second
    // The offset runs downwards, so the later value is subtracted: 0.5 a second over 2 s is 1.0.
    EXPECT_NEAR(before - raw->uvRect.x, 1.0, 1e-4);
    platform::Vector3 turned = go->transform().rotation() * platform::Vector3{1, 0, 0};
    // Turning the x axis by 30 degrees about z gives it a y part of sin 30 = 0.5.
    EXPECT_NEAR(turned.y, 0.5, 1e-4);
    // The angle replaces the earlier one and applies without a frame: added to 30 it would give
    // sin 120, about 0.87, and not 1.
    anim->SetRotation_z(90);
    turned = go->transform().rotation() * platform::Vector3{1, 0, 0};
    EXPECT_NEAR(turned.y, 1, 1e-4);
}

TEST_F(DecorationTest, ColoursNeverRepeatThePreviousPickAndOneColourStillShows) {
    // A fixed seed makes the picks below repeatable.
    UIComponent_BGColor::SetRandomSeed(7);
    auto go = GameObject::CreateUI("BG");
    auto* image = go->AddComponent<platform::Image>();
    auto color = std::make_shared<UIComponent_BGColor>();
    color->target = platform::Ref<platform::Image>(std::static_pointer_cast<platform::Image>(image->shared_from_this()));
    color->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    go->AddComponent(color);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        // The index is static, shared by all instances. Setting it to 1 in each round pretends
        // that entry was picked last, so just 0 and 2 may follow.
        UIComponent_BGColor::curIdx = 1;
        color->Pick();
        EXPECT_NE(UIComponent_BGColor::curIdx, 1);
        seen.insert(UIComponent_BGColor::curIdx);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2}));
    // Here the index is left alone, so each pick has to avoid the one before it.
    for (int i = 0; i < 50; ++i) {
        int32_t last = UIComponent_BGColor::curIdx;
        color->Pick();
        EXPECT_NE(UIComponent_BGColor::curIdx, last);
    }

    color->colors = {{0.5f, 0.5f, 0.5f, 1}};
    UIComponent_BGColor::curIdx = 0;  // the only entry was picked last
    // Black first, so that the grey read below can only come from the pick.
    image->color = {0, 0, 0, 1};
    EXPECT_NO_THROW(color->Pick());
    EXPECT_EQ(UIComponent_BGColor::curIdx, 0);
    EXPECT_FLOAT_EQ(image->color.r, 0.5f);
    UIComponent_BGColor::curIdx = 5;  // beyond this list: excludes nothing
    color->Pick();
    EXPECT_EQ(UIComponent_BGColor::curIdx, 0);
    color->colors.clear();
    color->Pick();
    EXPECT_EQ(UIComponent_BGColor::curIdx, 0) << "an empty list does nothing";
    // The index outlives this test, so it is put back to a value that matches no entry.
    UIComponent_BGColor::curIdx = -1;
}

}  // namespace
}  // namespace tavimoor::testing_ui
