#pragma once
// The rich text renderer's label, headless: it holds the marked-up text a label would render.
// Template type name "RichTextLabel", field "text" (string).
#include <string>

#include "platform/Behaviour.h"

namespace platform {

class RichTextLabel : public Behaviour {
public:
    std::string_view typeName() const override { return "RichTextLabel"; }

    std::string text;
};

}  // namespace platform
