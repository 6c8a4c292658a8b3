// Object templates: tree building, references inside the document, asset references, registered
// and unknown component types, malformed documents, and the moment Awake runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/io/Resources.h"
#include "platform/widgets/Text.h"
#include "platform/world/Behaviour.h"
#include "platform/world/CloneMap.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using nlohmann::json;
using testing::LogCapture;
using testing::TempDir;

// A component wired to other parts of its document, as authored views are.
class Wiring : public Behaviour {
public:
    std::string_view typeName() const override { return "Wiring"; }
    GameObject* target = nullptr;
    Text* label = nullptr;
    std::shared_ptr<Asset> icon;
    // What Awake saw: fields must already be set.
    bool labelSetAtAwake = false;
    int awakes = 0;

protected:
    // Checks the label's text as well as the pointer, so the fields of a component on a child
    // object must also be filled in before any Awake runs.
    void Awake() override {
        ++awakes;
        labelSetAtAwake = label != nullptr && label->text == "Hello";
    }
};

class TemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registers the type once for the whole suite, with a factory and a function that reads
        // its fields. The registry outlives the tests, so the entry is removed at the end of the
        // suite.
        ComponentRegistry::Register(
            "Wiring", [] { return std::make_shared<Wiring>(); },
            [](Component& c, const json& fields, const TemplateContext& ctx) {
                auto& w = dynamic_cast<Wiring&>(c);
                // Keys that are absent leave the member null. References are resolved through the
                // context, which gives null for one that leads nowhere.
                if (fields.contains("target")) w.target = ctx.Object(fields["target"]);
                if (fields.contains("label")) w.label = ctx.ComponentAs<Text>(fields["label"]);
                if (fields.contains("icon")) w.icon = ctx.AssetRef(fields["icon"]);
            });
    }
    static void TearDownTestSuite() { ComponentRegistry::Unregister("Wiring"); }

    // Belongs to the fixture, so the directory outlives the World that each test creates on it.
    TempDir content;
};

// Reference paths begin with the name of the root. Title has two Text components, to show which
// one a reference by type picks, and Button is placed under the inactive Body.
const char* kPanel = R"({
  "name": "Panel", "layer": 5,
  "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
  "components": [{"type": "Wiring", "fields": {
      "target": {"ref": "Panel/Body/Button"},
      "label": {"ref": "Panel/Title", "component": "Text"},
      "icon": {"asset": "Assets/UI/icon.txt"}}}],
  "children": [
    {"name": "Title", "components": [{"type": "Text", "fields": {"text": "Hello", "fontSize": 30}},
                                     {"type": "Text", "enabled": false}]},
    {"name": "Body", "active": false, "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
     "children": [{"name": "Button"}]}
  ]
})";

TEST_F(TemplateTest, InstantiateBuildsTheTreeAndResolvesReferences) {
    content.write("resources/Assets/UI/icon.txt", "icon bytes");
    World world(testing::Simulated(0.02, content.path()));
    auto canvas = GameObject::CreateUI("Canvas");
    // The panel's anchors span its parent, so its size is the parent's plus sizeDelta: 800 - 20 =
    // 780 by 600 - 20 = 580.
    canvas->rectTransform()->SetSizeDelta({800, 600});

    auto asset = TemplateAsset::FromJson(kPanel, "Panel");
    auto panel = Instantiate(*asset, &canvas->transform());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->transform().parent(), &canvas->transform());
    EXPECT_EQ(panel->layer, 5);
    ASSERT_NE(panel->rectTransform(), nullptr);
    EXPECT_EQ(panel->rectTransform()->size(), (Vector2{780, 580}));

    auto* w = panel->GetComponent<Wiring>();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->target, nullptr);
    EXPECT_EQ(w->target->name(), "Button");
    EXPECT_FALSE(w->target->activeInHierarchy());  // its parent Body is inactive
    ASSERT_NE(w->label, nullptr);
    // Only the first Text in the document sets this size, so the reference took the first of the
    // two.
    EXPECT_EQ(w->label->fontSize, 30);
    const auto texts = w->label->gameObject()->GetComponents<Text>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0]->isActiveAndEnabled());
    EXPECT_FALSE(texts[1]->enabled());
    EXPECT_FALSE(texts[1]->isActiveAndEnabled());
    ASSERT_NE(w->icon, nullptr);
    // The cast is not checked at run time; it relies on the loader producing a TextAsset for a
    // .txt path.
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(w->icon)->text(), "icon bytes");
    EXPECT_TRUE(w->labelSetAtAwake);
    EXPECT_EQ(w->awakes, 1);

    Transform* body = panel->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->localPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(body->localScale, (Vector3{2, 2, 2}));
    // Children keep the order of the document.
    EXPECT_EQ(panel->transform().GetChild(0)->gameObject()->name(), "Title");

    // A second instance is independent: its references point into itself.
    auto second = Instantiate(*asset);
    EXPECT_EQ(second->transform().parent(), nullptr);
    EXPECT_NE(second->GetComponent<Wiring>()->target, w->target);
    EXPECT_EQ(second->GetComponent<Wiring>()->target->transform().root(), &second->transform());
}

TEST_F(TemplateTest, UnknownComponentTypeWarnsAndStillCreatesTheObject) {
    LogCapture logs;
    World world(testing::Simulated(0.02, content.path()));
    // The unknown type comes before Text, so the check on Text shows that building goes on after
    // the component that was skipped.
    auto go = Instantiate(json::parse(R"({"name": "Thing",
        "components": [{"type": "NoSuchScript", "fields": {"x": 1}}, {"type": "Text", "fields": {"text": "ok"}}]})"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "Thing");
    EXPECT_EQ(go->components().size(), 2u);  // Transform and Text
    EXPECT_EQ(go->GetComponent<Text>()->text, "ok");
    EXPECT_TRUE(logs.contains(LogType::Warning, "NoSuchScript"));
}

TEST_F(TemplateTest, DanglingReferencesWarnAndResolveToNothing) {
    LogCapture logs;
    World world(testing::Simulated(0.02, content.path()));
    // Three ways to fail: no such object, an object without the requested component, and no such
    // asset. Each gives one warning and leaves its field null.
    auto go = Instantiate(json::parse(R"({"name": "Root", "components": [{"type": "Wiring", "fields": {
        "target": {"ref": "Root/Missing"},
        "label": {"ref": "Root", "component": "Text"},
        "icon": {"asset": "Assets/none.txt"}}}]})"));
    auto* w = go->GetComponent<Wiring>();
    EXPECT_EQ(w->target, nullptr);
    EXPECT_EQ(w->label, nullptr);
    EXPECT_EQ(w->icon, nullptr);
    EXPECT_EQ(logs.count(LogType::Warning), 3);
}

TEST_F(TemplateTest, MalformedDocumentsThrowAndCreateNothing) {
    World world(testing::Simulated(0.02, content.path()));
    // Each document is valid JSON with one wrong shape: a root that is not an object, a name, flag
    // or text of the wrong type, a component without a type, and a vector with two numbers.
    const char* bad[] = {
        R"([1, 2])",
        R"({"name": 7})",
        R"({"name": "A", "children": [{"name": "B", "active": "yes"}]})",
        R"({"name": "A", "components": [{"fields": {}}]})",
        R"({"name": "A", "transform": {"position": [1, 2]}})",
        R"({"name": "A", "components": [{"type": "Text", "fields": {"text": 5}}]})",
    };
    for (const char* doc : bad) {
        EXPECT_THROW(Instantiate(json::parse(doc)), std::runtime_error) << doc;
        // Some of the faults sit in a child or a component's fields, where the root could already
        // have been created. Nothing of it may stay in the world.
        EXPECT_EQ(world.roots().size(), 0u) << doc;
    }
    // Text that is not JSON at all is reported with the same exception type.
    EXPECT_THROW(TemplateAsset::FromJson("{oops", "x"), std::runtime_error);
}

TEST_F(TemplateTest, HostAssetLoaderServesAssetReferences) {
    World world(testing::Simulated(0.02, content.path()));
    std::vector<std::string> asked;
    // The test writes no such file, so a non-null icon can only come from this loader. It receives
    // the path as written in the document, together with the kind of asset.
    SetTemplateAssetLoader([&](AssetKind kind, std::string_view path) -> std::shared_ptr<Asset> {
        asked.push_back(std::string(AssetKindName(kind)) + " " + std::string(path));
        return std::make_shared<TextAsset>("from host");
    });
    auto go = Instantiate(json::parse(
        R"({"name": "R", "components": [{"type": "Wiring", "fields": {"icon": {"asset": "Assets/a.txt"}}}]})"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Text Assets/a.txt"}));
    EXPECT_NE(go->GetComponent<Wiring>()->icon, nullptr);
}

// A copyable component that refers into its own tree and to an object outside it.
class Linker : public Behaviour {
public:
    std::string_view typeName() const override { return "Linker"; }
    // Copies every field as it stands, so straight after cloning the pointers still lead into the
    // source tree. RemapReferences has to run before the copy is used.
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Linker>(*this); }
    void RemapReferences(const CloneMap& map) override {
        // The map turns a pointer into the cloned tree into its counterpart in the copy and
        // returns any other pointer unchanged, so both fields can go through it without asking
        // which kind they are.
        label = map(label);
        outside = map(outside);
    }
    Text* label = nullptr;
    GameObject* outside = nullptr;
    int awakes = 0;

protected:
    void Awake() override { ++awakes; }
};

// Does not override Clone, which makes it the component that is left out of a copy.
class NotCopyable : public Component {};

TEST_F(TemplateTest, CloningAnObjectCopiesItsTreeAndRemapsInnerReferences) {
    LogCapture logs;
    World world(testing::Simulated(0.02, content.path()));
    auto elsewhere = GameObject::Create("Elsewhere");
    // Hides the fixture's directory of the same name for the rest of this test; the World above
    // was given the directory.
    auto content = GameObject::CreateUI("Content");
    auto cell = GameObject::CreateUI("CellTemplate");
    // Done before the Linker is added, so its Awake has not run when the copy is made. The count
    // checked at the end stays 0 for the source.
    cell->SetActive(false);  // authored templates are kept inactive
    cell->rectTransform()->SetAnchors({0, 1}, {0, 1});
    cell->rectTransform()->SetAnchoredPosition({5, -7});
    auto label = GameObject::CreateUI("Label");
    label->transform().SetParent(&cell->transform(), false);
    auto* text = label->AddComponent<Text>();
    text->text = "x";
    auto* linker = cell->AddComponent<Linker>();
    // One reference inside the tree to be cloned and one outside it, to tell remapping from plain
    // copying.
    linker->label = text;
    linker->outside = elsewhere.get();
    cell->AddComponent<NotCopyable>();

    auto copy = Instantiate(*cell, &content->transform());
    EXPECT_EQ(copy->name(), "CellTemplate");
    EXPECT_EQ(copy->transform().parent(), &content->transform());
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->rectTransform()->anchorMin(), (Vector2{0, 1}));
    EXPECT_EQ(copy->rectTransform()->anchoredPosition(), (Vector2{5, -7}));
    // The component that cannot be copied is dropped with a warning, and the rest of the object is
    // still cloned.
    EXPECT_EQ(copy->GetComponent<NotCopyable>(), nullptr);
    EXPECT_TRUE(logs.contains(LogType::Warning, "cannot be copied"));

    auto* copiedLinker = copy->GetComponent<Linker>();
    ASSERT_NE(copiedLinker, nullptr);
    Text* copiedText = copy->transform().Find("Label")->gameObject()->GetComponent<Text>();
    ASSERT_NE(copiedText, nullptr);
    EXPECT_EQ(copiedLinker->label, copiedText);
    EXPECT_EQ(copiedLinker->outside, elsewhere.get());
    // Shows that the copy has its own Text, since the source must not change with it.
    copiedText->text = "changed";
    EXPECT_EQ(text->text, "x");

    // The copy takes over the inactive state, so its Awake waits for the first activation.
    EXPECT_EQ(copiedLinker->awakes, 0);
    copy->SetActive(true);
    EXPECT_EQ(copiedLinker->awakes, 1);
    EXPECT_EQ(linker->awakes, 0);
    EXPECT_NE(copy->instanceId(), cell->instanceId());
}

}  // namespace
}  // namespace platform
