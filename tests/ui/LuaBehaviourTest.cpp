// Script components: injection into script tables (skips, duplicates, metatables, errors), lists
// authored in templates, and the callbacks forwarded to the table.
#include "script/LuaBehaviour.h"

#include <fstream>
#include <regex>

#include "UiFixture.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Input.h"
#include "platform/widgets/Selectable.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"

namespace tavimoor::testing_ui {
namespace {

using platform::GameObject;

// Builds the window these tests share and hands its script component to Lua. Run returns the error
// text, empty on success, and Is evaluates a Lua condition.
class LuaBehaviourTest : public UiFixture {
protected:
    // A window with a button and a label, its script component listing them (and a dead entry).
    std::shared_ptr<GameObject> Instantiate(const std::string& extraEntries = "") {
        // The five entries cover a kind given by name, a kind given by number, an entry with an
        // empty name and one without an object. Further entries are spliced in before the list's
        // closing bracket, so the text passed in must begin with a comma. References are paths
        // that start at the root's own name, as in "Win/Ok".
        auto doc = nlohmann::json::parse(R"({"name": "Win", "transform": {"rect": true}, "components": [
            {"type": "Canvas"},
            {"type": "LuaBehaviour", "fields": {"injectionList": [
                {"type": "EButton", "name": "btnOk", "obj": {"ref": "Win/Ok"}},
                {"type": "ESceneObject", "name": "label", "obj": {"ref": "Win/Label"}},
                {"type": 5, "name": "labelText", "obj": {"ref": "Win/Label"}},
                {"type": "Choose", "name": "", "obj": {"ref": "Win/Ok"}},
                {"type": "EImage", "name": "nothing"})" + extraEntries + R"(]}}],
            "children": [
              {"name": "Ok", "transform": {"sizeDelta": [200, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
              {"name": "Label", "transform": {"anchoredPosition": [0, 300]}, "components": [{"type": "Text", "fields": {"text": "hi"}}]}]})");
        return platform::Instantiate(doc);
    }
    // Makes the object's LuaBehaviour the Lua global "lb". A later call points "lb" at another
    // component, so the tests call it again when they switch objects.
    void Bind(const std::shared_ptr<GameObject>& go) {
        lua_State* s = Lua();
        bind::PushRaw(s, go->GetComponent<LuaBehaviour>());
        lua_setglobal(s, "lb");
    }
};

TEST_F(LuaBehaviourTest, AuthoredPartsReachTheTableByNameAndTheTableIsKept) {
    auto win = Instantiate();
    Bind(win);
    ASSERT_EQ(Run("t = {} ; lb:Injection(t)"), "");
    EXPECT_TRUE(Is("t.btnOk.gameObject.name == 'Ok' and t.btnOk.onClick ~= nil")) << "the Button component";
    EXPECT_TRUE(Is("t.label.name == 'Label' and t.labelText.text == 'hi'"));
    // The entry without an object and the one without a name leave no key behind.
    EXPECT_TRUE(Is("t.nothing == nil and t[''] == nil"));
    EXPECT_TRUE(Is("lb.LuaInst == t"));
    // Skipped entries stay in the list, so the count is still five. The list is indexed from 0,
    // unlike a Lua table.
    EXPECT_TRUE(Is("lb.injectionList.Count == 5 and lb.injectionList[0].type == Host.eInjectionType.EButton"));
}

TEST_F(LuaBehaviourTest, DestroyedPartsAreSkippedAndTheLaterOfTwoNamesWins) {
    auto win = Instantiate(R"(, {"type": "ESceneObject", "name": "label", "obj": {"ref": "Win/Ok"}})");
    // Destroyed after the references were resolved, so "label" and "labelText" now hold a dead
    // object instead of none.
    platform::World::DestroyImmediate(GameObject::Find("Win/Label"));
    Bind(win);
    ASSERT_EQ(Run("t = {} ; lb:Injection(t)"), "");
    EXPECT_TRUE(Is("t.labelText == nil"));
    // This value comes from the sixth entry, added above, which reuses the name for the button's
    // object.
    EXPECT_TRUE(Is("t.label.name == 'Ok'"));
}

TEST_F(LuaBehaviourTest, EmptyListsStoreTheTableAndNilIsRefusedOnlyWhenSomethingQualifies) {
    auto empty = GameObject::Create("Empty");
    empty->AddComponent<LuaBehaviour>();
    Bind(empty);
    ASSERT_EQ(Run("t = {x = 1} ; lb:Injection(t)"), "");
    // The table is kept and left as it was: x is its first key and nothing follows it.
    EXPECT_TRUE(Is("lb.LuaInst == t and next(t) == 'x' and next(t, 'x') == nil"));
    // With no entry to assign, nil is accepted and clears the kept table.
    ASSERT_EQ(Run("lb:Injection(nil)"), "");
    EXPECT_TRUE(Is("lb.LuaInst == nil"));

    auto win = Instantiate();
    Bind(win);
    ASSERT_EQ(Run("first = {} ; lb:Injection(first)"), "");
    // The button is the first entry that qualifies, so the error names it. The refused call leaves
    // the table from the earlier one in place.
    EXPECT_NE(Run("lb:Injection(nil)").find("no table to hand 'btnOk' to"), std::string::npos);
    EXPECT_TRUE(Is("lb.LuaInst == first"));
}

TEST_F(LuaBehaviourTest, AssignmentsGoThroughTheMetatableAndItsErrorEndsTheWalk) {
    auto win = Instantiate();
    Bind(win);
    // Lua calls __newindex just for keys the table lacks. The handler stores with rawset, since a
    // plain assignment would call it again without end.
    ASSERT_EQ(Run(R"(
        seen = {}
        proxy = setmetatable({}, {__newindex = function(t, k, v) seen[#seen + 1] = k ; rawset(t, k, v) end})
        lb:Injection(proxy))"), "");
    // Assignments follow the list's order, and skipped entries cause none: three calls for five
    // entries.
    EXPECT_TRUE(Is("seen[1] == 'btnOk' and seen[2] == 'label' and seen[3] == 'labelText' and #seen == 3"));
    // The error comes at the second assignment. The button, stored before it, stays in the table,
    // and "labelText", which would come after it, is not reached.
    std::string err = Run(R"(
        failing = setmetatable({}, {__newindex = function(t, k, v)
            if k == 'label' then error('no labels here') end
            rawset(t, k, v) end})
        lb:Injection(failing))");
    EXPECT_NE(err.find("no labels here"), std::string::npos) << err;
    EXPECT_TRUE(Is("failing.btnOk ~= nil and failing.labelText == nil"));
    // The table is kept only when the walk finishes, so the component still refers to the proxy of
    // the previous call.
    EXPECT_TRUE(Is("lb.LuaInst == proxy")) << "the kept table does not change";
}

TEST_F(LuaBehaviourTest, ATemplateEntryOfTheWrongShapeNamesTheFieldAndMakesNothing) {
    // Each entry breaks one field. A kind can be wrong as a name or as a number: 24 is refused
    // here, while the window above uses 5. An object must be written as a reference, not a plain
    // string, and must carry what the kind asks for: Bad/Ok exists but has no slider.
    struct Case {
        const char* entry;
        const char* field;  // the part of the entry the error names
    } cases[] = {{R"({"type": "EWhatever", "name": "x"})", "type"},
                 {R"({"type": 24, "name": "x"})", "type"},
                 {R"({"name": 3})", "name"},
                 {R"({"name": "x", "obj": "Win/Ok"})", "obj"},
                 {R"({"type": "ESlider", "name": "x", "obj": {"ref": "Bad/Ok"}})", "obj"}};
    for (const auto& c : cases) {
        // The entry is the list's sole element, hence index 0 in the expected message.
        auto doc = nlohmann::json::parse(std::string(R"({"name": "Bad", "components": [{"type": "LuaBehaviour", "fields": {"injectionList": [)") +
                                         c.entry + R"(]}}], "children": [{"name": "Ok", "transform": {"rect": true}}]})");
        try {
            platform::Instantiate(doc);
            ADD_FAILURE() << c.entry << ": accepted";
        } catch (const std::runtime_error& e) {
            const std::string expected = std::string("LuaBehaviour: template field \"injectionList[0].") + c.field + "\" must be";
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        // A refused template leaves no root object in the world.
        EXPECT_EQ(GameObject::Find("Bad"), nullptr) << c.entry;
    }
}

TEST_F(LuaBehaviourTest, EveryInjectionKindIsKnownToScriptsTemplatesAndTheContentReference) {
    // The content reference's table: | `EButton` | 3 | `Button` |, "the object" for the object itself.
    std::ifstream doc(std::string(TAVIMOOR_DOCS) + "/content.md");
    // Stops here if the file cannot be opened, instead of reporting every kind as undocumented.
    ASSERT_TRUE(doc) << "docs/content.md";
    // Matches whole table rows and captures name, number and component. For "the object" the third
    // group takes no part and yields an empty string.
    const std::regex row(R"(^\| `(\w+)` \| (\d+) \| (?:`(\w+)`|the object) \|$)");
    // Both lists hold lines such as "EButton 3 Button". A kind that stands for the object itself
    // ends in a space on both sides, so the two still compare equal. The order must agree as well.
    std::vector<std::string> documented, listed;
    for (std::string line; std::getline(doc, line);)
        if (std::smatch m; std::regex_match(line, m, row)) documented.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    for (const InjectionKind& kind : InjectionKinds()) {
        const int number = static_cast<int>(kind.type);
        listed.push_back(std::string(kind.name) + " " + std::to_string(number) + " " + std::string(kind.component));
        EXPECT_TRUE(Is("Host.eInjectionType." + std::string(kind.name) + " == " + std::to_string(number))) << kind.name;
        // An empty component means the object itself, and a RectTransform comes from a template's
        // "transform" part, so neither is looked up among the registered components.
        if (!kind.component.empty() && kind.component != "RectTransform") {
            EXPECT_TRUE(platform::ComponentRegistry::IsRegistered(kind.component)) << kind.name << ": " << kind.component;
        }
    }
    EXPECT_EQ(documented, listed);
}

TEST_F(LuaBehaviourTest, PointerEventsReachTheTableOnlyWhenItHasTheFunction) {
    GameObject::Create("Events")->AddComponent<platform::EventSystem>();
    auto win = Instantiate();
    // A plain image beside the button, with a script component of its own.
    auto pad = GameObject::CreateUI("Pad");
    // With false the local values are kept, so the pad's offset is measured inside the window.
    pad->transform().SetParent(&win->transform(), false);
    pad->rectTransform()->SetSizeDelta({100, 100});
    // The window's centre is at {500, 500} on the screen, so this offset puts the pad's centre at
    // {800, 500}, where the clicks below aim.
    pad->rectTransform()->SetAnchoredPosition({300, 0});
    pad->AddComponent<platform::Image>();
    auto* padScript = pad->AddComponent<LuaBehaviour>();
    Bind(win);
    lua_State* s = Lua();
    bind::PushRaw(s, padScript);
    lua_setglobal(s, "padScript");
    // The left mouse button has pointer id -1, so subtracting it adds one. The count therefore
    // checks the event argument as well as the call.
    ASSERT_EQ(Run(R"(
        clicks, padClicks, downs = 0, 0, 0
        t = {}
        lb:Injection(t)
        t.btnOk.onClick:AddListener(function() clicks = clicks + 1 end)
        padScript:Injection({ OnPointerClick = function(self, e) padClicks = padClicks - e.pointerId end }))"), "");
    Frames(1);  // the canvas takes the screen's size
    // Press and release are queued together and handled within the one frame.
    auto click = [&](platform::Vector2 at) {
        platform::Input::PushMouseDown(at);
        platform::Input::PushMouseUp(at);
        Frames(1);
    };
    click({500, 500});  // the button, centred
    click({800, 500});  // the pad
    EXPECT_TRUE(Is("clicks == 1 and padClicks == 1"));
    // Now the window's table hears presses: the button keeps its own, the pad's goes up to the
    // window (the pad's table has no OnPointerDown), which then receives the release.
    ASSERT_EQ(Run("function t:OnPointerDown(e) downs = downs + 1 end ; lb:Injection(t)"), "");
    click({500, 500});
    // The button's listener survives the second injection, and the press it handled itself did not
    // travel up to the window.
    EXPECT_TRUE(Is("clicks == 2 and downs == 0"));
    click({800, 500});
    // A click needs press and release on the same handler. The window took this press, so the pad
    // gets no click and its count stays at 1.
    EXPECT_TRUE(Is("downs == 1 and padClicks == 1"));
}

TEST_F(LuaBehaviourTest, ContactsReachTheTableAsMethodCalls) {
    auto ground = GameObject::Create("Ground");
    // The ground has no rigid body, so it stays put while the crate, which has one, falls.
    ground->AddComponent<platform::BoxCollider2D>()->SetSize({10, 1});
    auto zone = GameObject::Create("Zone");
    zone->transform().localPosition = {0, 3, 0};
    auto* trigger = zone->AddComponent<platform::BoxCollider2D>();
    // As a trigger the zone reports the crate without stopping it.
    trigger->SetIsTrigger(true);
    auto* zoneScript = zone->AddComponent<LuaBehaviour>();
    auto crate = GameObject::Create("Crate");
    crate->transform().localPosition = {0, 6, 0};
    crate->AddComponent<platform::BoxCollider2D>();
    crate->AddComponent<platform::Rigidbody2D>();
    auto* crateScript = crate->AddComponent<LuaBehaviour>();
    lua_State* s = Lua();
    bind::PushRaw(s, zoneScript);
    lua_setglobal(s, "zone");
    bind::PushRaw(s, crateScript);
    lua_setglobal(s, "crate");
    // The callbacks are called with the table as first argument: "zone" in the recorded text is
    // read from self. Each table defines just the callbacks it wants, so the crate's has none for
    // the trigger it passes through.
    ASSERT_EQ(Run(R"(
        entered, left, hits = {}, {}, 0
        local z = { name = "zone" }
        function z:OnTriggerEnter2D(other) entered[#entered + 1] = self.name .. ":" .. other.gameObject.name end
        function z:OnTriggerExit2D(other) left[#left + 1] = other.gameObject.name end
        zone:Injection(z)
        crate:Injection({ OnCollisionEnter2D = function(self, c) hits = hits + 1 ; lastOther = c.otherCollider end }))"), "");
    Frames(150);  // 3 s of fixed steps: the crate falls through the zone onto the ground
    // Entering is reported once, not again for each step the crate spends inside.
    EXPECT_TRUE(Is("entered[1] == 'zone:Crate' and #entered == 1"));
    EXPECT_TRUE(Is("left[1] == 'Crate'"));
    // One hit: passing the trigger does not count as a collision, and lying on the ground does not
    // report a new one.
    EXPECT_TRUE(Is("hits == 1 and lastOther ~= nil"));
}

}  // namespace
}  // namespace tavimoor::testing_ui
