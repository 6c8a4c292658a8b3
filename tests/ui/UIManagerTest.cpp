// The window manager on the host's UI root: registration, show/close with their life cycle and
// sibling order, cells, touch switching, and the templates it refuses.
#include "ui/UIManager.h"

#include <stdexcept>

#include "UiFixture.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/SceneManager.h"

namespace tavimoor::testing_ui {
namespace {

using platform::GameObject;

// Counts its own Init and Clean calls (process-wide: a window's object goes away with Close).
struct Calls {
    static inline int init = 0, clean = 0;
    // Makes Init throw, after the call has been counted.
    static inline bool failInit = false;
};
class CountingUI : public UIBase {
public:
    // The same name is used for the registration in SetUp and for the component type in the Shop
    // template.
    std::string_view typeName() const override { return "CountingUI"; }
    void Init() override {
        ++Calls::init;
        if (Calls::failInit) throw std::runtime_error("Init failed");
    }
    void Clean() override { ++Calls::clean; }
};

// Builds the text of a window template. The extra text is spliced into the component array right
// after the first component, so it has to begin with a comma, as the BadField template does. The
// position 5, 6 lets a test see whether the authored place is kept under the layer.
std::string Window(const std::string& name, const std::string& type = "UIBase", const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "transform": {"sizeDelta": [200, 100], "position": [5, 6, 0]},
               "components": [{"type": ")" + type + R"("})" + extra + R"(],
               "children": [{"name": "Child", "transform": {"sizeDelta": [10, 10]}}]})";
}

class UIManagerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The counters are static and outlive each test, so they are reset before any window is
        // made.
        Calls::init = Calls::clean = 0;
        Calls::failInit = false;
        platform::ComponentRegistry::Register("CountingUI", [] { return std::make_shared<CountingUI>(); });
        WriteResource("Assets/UI/Shop.prefab", Window("Shop", "CountingUI"));
        WriteResource("Assets/UI/Bag.prefab", Window("Bag"));
        // Bare has no UIBase component and BadField gives a text where a number belongs. Both are
        // only written here; the test of refusals registers them.
        WriteResource("Assets/UI/Bare.prefab", R"({"name": "Bare", "components": [{"type": "Image"}]})");
        WriteResource("Assets/UI/BadField.prefab", Window("BadField", "UIBase", R"(, {"type": "Image", "fields": {"fillAmount": "full"}})"));
        ui = &MakeRoot();
        ui->Register({"Shop", "Assets/UI/Shop.prefab", eCanvasLayer::Middle});
        ui->Register({"Bag", "Assets/UI/Bag.prefab", eCanvasLayer::Middle});
    }
    int middleChildren() const { return ui->Canvas_Middle->transform().childCount(); }
    // Counts the objects without a parent, where a half-built window or cell would be left.
    int rootCount() const { return static_cast<int>(world->roots().size()); }
    UIManager* ui = nullptr;
};

TEST_F(UIManagerTest, ShowTwiceGivesOneWindowInitialisedOnceWithItsRegistration) {
    UIBase* first = ui->Show("Shop");
    // The window is already open, so the same pointer comes back and Init does not run again.
    UIBase* second = ui->Show("Shop");
    EXPECT_EQ(first, second);
    EXPECT_EQ(Calls::init, 1);
    EXPECT_EQ(first->info.UIType, "Shop");
    EXPECT_EQ(first->info.CanvasLayer, eCanvasLayer::Middle);
    EXPECT_EQ(first->transform().parent(), &ui->Canvas_Middle->transform());
    EXPECT_EQ(first->transform().localPosition.x, 5) << "the authored local position is kept";
    EXPECT_EQ(ui->Get("Shop"), first);
    EXPECT_EQ(ui->Get("Bag"), nullptr) << "Get never creates";
}

TEST_F(UIManagerTest, CloseCleansAndDestroysAtTheEndOfTheFrameAndShowMakesAFreshOne) {
    UIBase* old = ui->Show("Shop");
    // Fetched before Close, so that the object can still be examined afterwards.
    GameObject* oldObject = old->gameObject();
    ui->Close("Shop");
    // Close does two things at once, calling Clean and forgetting the window, and leaves the
    // removal of the object to the end of the frame.
    EXPECT_EQ(Calls::clean, 1);
    EXPECT_EQ(ui->Get("Shop"), nullptr);
    EXPECT_TRUE(platform::IsAlive(oldObject)) << "removed only at the end of the frame";
    // Shown within the same frame, while the old object still exists. The closed window must not
    // be revived, so Init runs a second time.
    UIBase* fresh = ui->Show("Shop");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Calls::init, 2);
    Frames(1);
    // Both windows were under the layer until the frame ended; only the new one remains.
    EXPECT_EQ(middleChildren(), 1);
    EXPECT_EQ(ui->Get("Shop"), fresh);
    ui->Close("Bag");  // not open: ignored
    ui->Close("Nothing");
    EXPECT_EQ(Calls::clean, 1);
}

TEST_F(UIManagerTest, LaterWindowsOfALayerLieAboveAndShowingAgainDoesNotReorder) {
    UIBase* shop = ui->Show("Shop");
    UIBase* bag = ui->Show("Bag");
    // The sibling index is the order of showing, and a higher index lies further in front.
    EXPECT_EQ(shop->transform().GetSiblingIndex(), 0);
    EXPECT_EQ(bag->transform().GetSiblingIndex(), 1);
    ui->Show("Shop");
    EXPECT_EQ(shop->transform().GetSiblingIndex(), 0);
}

TEST_F(UIManagerTest, RegistrationsKeepTheFirstAndOtherLayersGoToTheSceneRoot) {
    ui->Register({"Shop", "Assets/UI/Bag.prefab", eCanvasLayer::Top});
    // A second registration under a known name is ignored, so the path and layer of the first one
    // stay.
    EXPECT_EQ(ui->uiInfoDic.at("Shop").TemplatePath, "Assets/UI/Shop.prefab");
    EXPECT_TRUE(ui->IsRegist("Shop"));
    EXPECT_FALSE(ui->IsRegist("shop"));
    // The value 7 is none of the layers that have a canvas. The window still opens, but without a
    // parent.
    ui->Register({"Loose", "Assets/UI/Bag.prefab", static_cast<eCanvasLayer>(7)});
    UIBase* loose = ui->Show("Loose");
    EXPECT_EQ(loose->transform().parent(), nullptr);
    ui->CloseAll();
    EXPECT_TRUE(ui->uiDic.empty());
    Frames(1);
    // The object is named after its template and not after its registration, so Bag is the name to
    // look for.
    EXPECT_EQ(GameObject::Find("Bag"), nullptr);
}

TEST_F(UIManagerTest, CloseAllClosesEveryLayerAndDoesNothingWhenNoneIsOpen) {
    ui->CloseAll();
    EXPECT_TRUE(ui->uiDic.empty());
    ui->Register({"TopBag", "Assets/UI/Bag.prefab", eCanvasLayer::Top});
    ui->Show("Shop");
    ui->Show("TopBag");
    ui->CloseAll();
    EXPECT_TRUE(ui->uiDic.empty());
    // Two windows were closed but just one Clean was counted, since only the Shop template uses
    // the counting component.
    EXPECT_EQ(Calls::clean, 1);
    Frames(1);
    EXPECT_EQ(middleChildren(), 0);
    EXPECT_EQ(ui->Canvas_Top->transform().childCount(), 0);
}

TEST_F(UIManagerTest, CellsAreUntrackedUnparentedAndHaveAnEmptyInfo) {
    ui->RegisterCell("Item", "Assets/UI/Bag.prefab");
    ui->RegisterCell("Item", "Assets/UI/Shop.prefab");
    EXPECT_TRUE(ui->IsRegistCell("Item"));
    // The caller gets a cell without a parent and has to place it. The manager does not record it,
    // so closing windows will not reach it.
    UIBase* cell = ui->CreateCell("Item");
    EXPECT_EQ(cell->transform().parent(), nullptr);
    EXPECT_EQ(cell->gameObject()->name(), "Bag") << "the first registration stays";
    EXPECT_EQ(cell->info.UIType, "");
    EXPECT_EQ(static_cast<int>(cell->info.CanvasLayer), 0);
    EXPECT_TRUE(ui->uiDic.empty());
}

// Every refused Show or CreateCell raises, and leaves nothing open and nothing in the scene.
TEST_F(UIManagerTest, RefusedWindowsAndCellsLeaveNothingBehind) {
    ui->Register({"Bare", "Assets/UI/Bare.prefab", eCanvasLayer::Middle});
    ui->Register({"Missing", "Assets/UI/Missing.prefab", eCanvasLayer::Middle});
    ui->Register({"BadField", "Assets/UI/BadField.prefab", eCanvasLayer::Middle});
    ui->RegisterCell("BareCell", "Assets/UI/Bare.prefab");
    // The message is a part of the expected error text, not the whole of it.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"unregistered type", [&] { ui->Show("Nope"); }, "Nope is not registered"},
        {"template without UIBase", [&] { ui->Show("Bare"); }, "has no UIBase at its root"},
        {"missing template", [&] { ui->Show("Missing"); }, "no template at Assets/UI/Missing.prefab"},
        {"field of the wrong type", [&] { ui->Show("BadField"); }, "template field \"fillAmount\""},
        {"unregistered cell", [&] { ui->CreateCell("Nope"); }, "cell type Nope is not registered"},
        {"cell without UIBase", [&] { ui->CreateCell("BareCell"); }, "has no UIBase at its root"},
    };
    // Taken once before the loop, so something left behind by one case also fails the cases after
    // it.
    int roots = rootCount();
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only when the call returned normally; otherwise a refusal that does not
            // raise would pass unnoticed.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        // No frame is run before these checks, so a refused object has to be removed at once and
        // not at the end of the frame.
        EXPECT_TRUE(ui->uiDic.empty()) << c.what;
        EXPECT_EQ(middleChildren(), 0) << c.what;
        EXPECT_EQ(rootCount(), roots) << c.what;
    }
}

TEST_F(UIManagerTest, AWindowWhoseInitRaisesIsNotLeftOpen) {
    Calls::failInit = true;
    EXPECT_THROW(ui->Show("Shop"), std::runtime_error);
    EXPECT_EQ(ui->Get("Shop"), nullptr);
    // The window's object already exists when Init throws, so it is given until the end of the
    // frame to disappear, while Get must deny it immediately.
    Frames(1);
    EXPECT_EQ(middleChildren(), 0);
}

TEST_F(UIManagerTest, EnableTouchSwitchesTheInputDispatcher) {
    ui->EnableTouch(false);
    EXPECT_FALSE(ui->InputDispatcher->activeSelf());
    // The event system lives under the dispatcher, so deactivating that object leaves no current
    // one.
    EXPECT_EQ(platform::EventSystem::current(), nullptr);
    ui->EnableTouch(true);
    EXPECT_NE(platform::EventSystem::current(), nullptr);
}

TEST_F(UIManagerTest, TheRootAndItsOpenWindowsSurviveASceneLoad) {
    platform::SceneManager::RegisterBuiltinScene("Other", [] {});
    UIBase* shop = ui->Show("Shop");
    platform::SceneManager::LoadScene("Other");
    Frames(2);
    ASSERT_NE(UIManager::Instance(), nullptr);
    // The same pointer as before the load: the window was carried over with the root, not created
    // again.
    EXPECT_EQ(ui->Get("Shop"), shop);
    EXPECT_TRUE(platform::IsAlive(ui->Canvas_Top.get()));
}

using UiRootTest = UiFixture;

TEST_F(UiRootTest, ContentReplacesTheRootWithItsOwnTemplate) {
    // Written before CreateUiRoot runs, since that is when the template is read. The references
    // are paths that start at the template's own root, as in MyRoot/Top.
    WriteResource(kUiRootTemplate, R"({"name": "MyRoot", "components": [{"type": "UIManager", "fields": {
        "Canvas_Top": {"ref": "MyRoot/Top"}, "InputDispatcher": {"ref": "MyRoot/Events"}}}],
        "children": [{"name": "Top", "transform": {"rect": true}, "components": [{"type": "Canvas"}]},
                     {"name": "Events", "components": [{"type": "EventSystem"}]}]})");
    GameObject* made = CreateUiRoot();
    EXPECT_EQ(made->name(), "MyRoot");
    ASSERT_NE(UIManager::Instance(), nullptr);
    EXPECT_EQ(UIManager::Instance()->Canvas_Top->gameObject()->name(), "Top");
    // The root is marked as lasting by CreateUiRoot; the template itself says nothing about it.
    EXPECT_TRUE(made->keptAcrossLoads());
}

TEST_F(UiRootTest, AContentRootWithoutUIManagerIsRefusedAndRemoved) {
    WriteResource(kUiRootTemplate, R"({"name": "NoManager"})");
    EXPECT_THROW(CreateUiRoot(), std::runtime_error);
    // Checked without a frame: the refused root is removed before the error reaches the caller.
    EXPECT_EQ(GameObject::Find("NoManager"), nullptr);
}

}  // namespace
}  // namespace tavimoor::testing_ui
