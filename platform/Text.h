#pragma once
// The text widget, headless: it holds what a label would show. Template type name "Text", fields
// "text" (string), "color" ([r, g, b(, a)]), "fontSize" (integer).
#include <string>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

class Text : public Behaviour {
public:
    std::string_view typeName() const override { return "Text"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Text>(*this); }

    std::string text;
    Color color{0.196f, 0.196f, 0.196f, 1};
    int fontSize = 14;
};

}  // namespace platform
