// Localized images: the sprite of the current language at its native size, and the authoring lists.
#include "config/UIImageLanguage.h"

#include "UiFixture.h"
#include "platform/widgets/Image.h"
#include "platform/world/Template.h"

namespace tavimoor::testing_ui {
namespace {

using platform::GameObject;

// The rectangle gives the sprite its native size, which the tests compare with the size of the
// image.
std::shared_ptr<platform::Sprite> Sprite(const char* name, float w, float h) {
    return std::make_shared<platform::Sprite>(name, platform::Rect{0, 0, w, h});
}

class UIImageLanguageTest : public UiFixture {
protected:
    // Builds an image of 10 by 10 with its own sprite and attaches the language component last.
    // The sprite is chosen on attaching, so the language must be set before calling this, and the
    // tests read the result without running a frame.
    platform::Image* Make(std::vector<UIImageLanguageInfo> list) {
        auto go = GameObject::CreateUI("Title");
        go->rectTransform()->SetSizeDelta({10, 10});
        auto* image = go->AddComponent<platform::Image>();
        image->sprite = Sprite("authored", 10, 10);
        // Created apart from the object so that its list is filled before it is attached.
        auto c = std::make_shared<UIImageLanguage>();
        c->infoList = std::move(list);
        go->AddComponent(c);
        component = c.get();
        return image;
    }
    // Refers to the component of the latest Make() call; an earlier one is no longer reachable
    // through it.
    UIImageLanguage* component = nullptr;
};

TEST_F(UIImageLanguageTest, TheCurrentLanguagesFirstSpriteIsShownAtItsNativeSize) {
    RunSettings::SetLanguage(2);  // English
    // Two entries match language 2 and the first wins. The second is 1 by 1, so picking it would
    // show in the name and in the size.
    platform::Image* image = Make({{0, Sprite("zh", 50, 20)}, {2, Sprite("en", 120, 40)}, {2, Sprite("en2", 1, 1)}});
    EXPECT_EQ(image->sprite->name(), "en");
    EXPECT_FLOAT_EQ(image->rectTransform()->size().x, 120);
    EXPECT_FLOAT_EQ(image->rectTransform()->size().y, 40);

    RunSettings::SetLanguage(4);  // Korean, without an entry
    image = Make({{0, Sprite("zh", 50, 20)}, {2, Sprite("en", 120, 40)}});
    EXPECT_EQ(image->sprite->name(), "authored");
    EXPECT_FLOAT_EQ(image->rectTransform()->size().x, 10);
}

TEST_F(UIImageLanguageTest, TheAuthoringListsOfferTheLanguagesWithoutASprite) {
    // An entry takes its language off the offered list even when its sprite is null, so
    // ChineseSimplified (0) and English (2) are missing below.
    Make({{0, nullptr}, {2, nullptr}});
    EXPECT_EQ(component->GetEnableList(),
              (std::vector<std::string>{"Choose", "ChineseTraditional", "Japanese", "Korean", "German", "French", "Arabic", "Spain"}));
    // Maps a position in the offered list to a language number. With 0 and 2 taken, position 1 is
    // ChineseTraditional (1), position 2 skips English and gives Japanese (3), and position 7 is
    // Spain (8). The "Choose" entry and positions outside the list, such as 8 and -1, give 0.
    struct Case {
        int32_t idx, value;
    } cases[] = {{1, 1}, {2, 3}, {7, 8}, {0, 0}, {8, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(component->GetEnableLangType(c.idx), c.value) << c.idx;

    Make({});
    EXPECT_EQ(component->GetEnableList(), (std::vector<std::string>{"Choose", "ChineseSimplified", "ChineseTraditional", "English", "Japanese",
                                                                    "Korean", "German", "French", "Arabic", "Spain"}));
    Make({{9, nullptr}});
    EXPECT_EQ(component->GetEnableList().size(), 10u) << "Portugal is never offered";
}

TEST_F(UIImageLanguageTest, TemplatesNameLanguagesByNameOrNumberAndRefuseOthers) {
    // The length is passed explicitly because the literal contains zero bytes, at the first of
    // which a plain conversion would stop.
    WriteResource("Assets/UI/en.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0", 24) + std::string(20, '\0'));
    RunSettings::SetLanguage(2);
    auto go = platform::Instantiate(nlohmann::json::parse(R"({"name": "T", "transform": {"rect": true}, "components": [{"type": "Image"},
        {"type": "UIImageLanguage", "fields": {"infoList": [{"languageType": "French"},
                                                            {"languageType": 2, "sprite": {"asset": "Assets/UI/en.png"}}]}}]})"));
    auto* image = go->GetComponent<platform::Image>();
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_FLOAT_EQ(image->rectTransform()->size().x, 64);
    // The name French was turned into its number while the template was read.
    EXPECT_EQ(go->GetComponent<UIImageLanguage>()->infoList[0].languageType, 6);
    EXPECT_THROW(platform::Instantiate(nlohmann::json::parse(
                     R"({"name": "Bad", "components": [{"type": "UIImageLanguage", "fields": {"infoList": [{"languageType": "Klingon"}]}}]})")),
                 std::runtime_error);
    // The object is gone as soon as the call has thrown, without a frame in between.
    EXPECT_EQ(GameObject::Find("Bad"), nullptr);
}

}  // namespace
}  // namespace tavimoor::testing_ui
