/*
 * Puts the text found for a LanguageId into a widget on the same game object, and registers the
 * components that do it. A registered factory makes the component, its field reader fills
 * LanguageId from authored data, and Awake then runs SetText, so the id has to be read before the
 * component awakes.
 */
#include "config/TextLanguage.h"

#include "config/ConfigManager.h"
#include "config/LocalizedText.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "platform/world/GameObject.h"

namespace tavimoor {

template <class Widget>
void TextLanguageBase<Widget>::SetText() {
    // Looked up first, so that a failed lookup leaves the widget as it was.
    std::string text = LocalizedText(LanguageId);
    platform::GameObject* object = gameObject();
    if (object == nullptr) return;
    Widget* widget = object->template GetComponent<Widget>();
    // The widget's type is the template argument, so an element with the other kind of text widget
    // still gets one of this kind.
    if (widget == nullptr) widget = object->template AddComponent<Widget>();
    widget->text = std::move(text);
}

// SetText is defined only in this source file, so another widget type needs its own line here or
// it does not link.
template class TextLanguageBase<platform::Text>;
template class TextLanguageBase<platform::RichTextLabel>;

namespace {

template <class T>
void setLanguageId(T& c, platform::FieldReader& r) {
    r.text("LanguageId", c.LanguageId);
}

void setRichText(platform::RichTextLabel& t, platform::FieldReader& r) { r.text("text", t.text); }

}  // namespace

void RegisterConfigComponents() {
    using platform::ComponentRegistry;
    using platform::ReadFieldsWith;
    ComponentRegistry::Register("ConfigManager", [] { return std::make_shared<ConfigManager>(); });
    ComponentRegistry::Register("TextLanguage", [] { return std::make_shared<TextLanguage>(); },
                                ReadFieldsWith("TextLanguage", &setLanguageId<TextLanguage>));
    ComponentRegistry::Register("TextLanguageRich", [] { return std::make_shared<TextLanguageRich>(); },
                                ReadFieldsWith("TextLanguageRich", &setLanguageId<TextLanguageRich>));
    // A registration already made under this name keeps its factory and reader.
    if (!ComponentRegistry::IsRegistered("RichTextLabel"))
        ComponentRegistry::Register("RichTextLabel", [] { return std::make_shared<platform::RichTextLabel>(); },
                                    ReadFieldsWith("RichTextLabel", &setRichText));
}

}  // namespace tavimoor
