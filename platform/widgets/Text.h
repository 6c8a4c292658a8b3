#pragma once
// The plain text label, headless: it holds what a label would show. Template type name "Text";
// its fields are listed in docs/content.md.
#include "platform/widgets/TextGraphic.h"

namespace platform {

class Text : public TextGraphic {
public:
    Text() { color = {0.196f, 0.196f, 0.196f, 1}; }
    std::string_view typeName() const override { return "Text"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Text>(*this); }

    // Markup in the text is honoured (a renderer's concern).
    bool supportRichText = true;
};

}  // namespace platform
