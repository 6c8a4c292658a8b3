#pragma once
// What the text widgets share: the text, its size and alignment. Headless: the text is held as is
// (rich text keeps its markup); a renderer shapes it.
#include <string>

#include "platform/widgets/Graphic.h"

namespace platform {

// Nine-point alignment of text in its rectangle and of children in a layout group.
enum class Alignment : int {
    UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
    MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
    LowerLeft = 6, LowerCenter = 7, LowerRight = 8
};

class TextGraphic : public MaskableGraphic {
public:
    std::string text;
    int fontSize = 14;
    Alignment alignment = Alignment::UpperLeft;
    float lineSpacing = 1;
    std::string font;  // font name; empty: the default font
};

}  // namespace platform
