#pragma once
// Components that fill a UI element's text from a text id once, when they are created: TextLanguage
// writes the plain text widget (platform::Text), TextLanguageRich the rich text label. The text comes
// from the source LocalizedText picks (the scripts' text function while the game runs, the
// configuration manager's table in the editor preview). They do not follow later language changes
// unless SetText is called again. The widget is added to the element when it has none.
#include <string>

#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/Text.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

template <class Widget>
class TextLanguageBase : public platform::Behaviour {
public:
    // The text id to show; set when the element is authored.
    std::string LanguageId;

    // Throws std::runtime_error when the game runs and the scripts have not bound their text function
    // yet (such components must not be created before that); the widget keeps its text.
    void SetText();

protected:
    void Awake() override { SetText(); }
};

extern template class TextLanguageBase<platform::Text>;
extern template class TextLanguageBase<platform::RichTextLabel>;

class TextLanguage : public TextLanguageBase<platform::Text> {
public:
    std::string_view typeName() const override { return "TextLanguage"; }
};

class TextLanguageRich : public TextLanguageBase<platform::RichTextLabel> {
public:
    std::string_view typeName() const override { return "TextLanguageRich"; }
};

// Makes ConfigManager, TextLanguage, TextLanguageRich (with the field "LanguageId") and, when the
// platform has not, RichTextLabel known to templates and scenes.
void RegisterConfigComponents();

}  // namespace tavimoor
