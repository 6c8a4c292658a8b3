#include "config/TextLanguage.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/ConfigManager.h"
#include "config/LocalizedText.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/GameObject.h"

namespace tavimoor {

template <class Widget>
void TextLanguageBase<Widget>::SetText() {
    // Looked up first, so that a failed lookup leaves the widget as it was.
    std::string text = LocalizedText(LanguageId);
    platform::GameObject* object = gameObject();
    if (object == nullptr) return;
    Widget* widget = object->template GetComponent<Widget>();
    if (widget == nullptr) widget = object->template AddComponent<Widget>();
    widget->text = std::move(text);
}

template class TextLanguageBase<platform::Text>;
template class TextLanguageBase<platform::RichTextLabel>;

namespace {

template <class T>
void setLanguageId(platform::Component& c, const nlohmann::json& fields, const platform::TemplateContext&) {
    auto it = fields.find("LanguageId");
    if (it == fields.end()) return;
    if (!it->is_string()) throw std::runtime_error(std::string(c.typeName()) + ": \"LanguageId\" must be a text");
    dynamic_cast<T&>(c).LanguageId = it->template get<std::string>();
}

void setRichText(platform::Component& c, const nlohmann::json& fields, const platform::TemplateContext&) {
    auto it = fields.find("text");
    if (it == fields.end()) return;
    if (!it->is_string()) throw std::runtime_error("RichTextLabel: \"text\" must be a text");
    dynamic_cast<platform::RichTextLabel&>(c).text = it->get<std::string>();
}

}  // namespace

void RegisterConfigComponents() {
    using platform::ComponentRegistry;
    ComponentRegistry::Register("ConfigManager", [] { return std::make_shared<ConfigManager>(); });
    ComponentRegistry::Register("TextLanguage", [] { return std::make_shared<TextLanguage>(); }, &setLanguageId<TextLanguage>);
    ComponentRegistry::Register("TextLanguageRich", [] { return std::make_shared<TextLanguageRich>(); },
                                &setLanguageId<TextLanguageRich>);
    if (!ComponentRegistry::IsRegistered("RichTextLabel"))
        ComponentRegistry::Register("RichTextLabel", [] { return std::make_shared<platform::RichTextLabel>(); }, &setRichText);
}

}  // namespace tavimoor
