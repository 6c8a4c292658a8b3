#pragma once
// The rich text renderer's label, headless: it holds the marked-up text a label would render.
// Template type name "RichTextLabel"; its fields are listed in docs/content.md.
#include "platform/widgets/TextGraphic.h"

namespace platform {

class RichTextLabel : public TextGraphic {
public:
    RichTextLabel() { fontSize = 36; }
    std::string_view typeName() const override { return "RichTextLabel"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<RichTextLabel>(*this); }

    bool enableWordWrapping = true;
};

}  // namespace platform
