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

// Text wider than its rectangle: wrapped into lines, or left to run past the edges.
enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
// Lines below the rectangle: drawn past its edge, left out (only whole lines that fit are drawn),
// or left out with the last line that fits ending in "…" (a line too wide for an unwrapped text
// also ends in "…" at the edge).
enum class VerticalWrapMode : int { Overflow = 0, Truncate = 1, Ellipsis = 2 };

class TextGraphic : public MaskableGraphic {
public:
    std::string text;
    int fontSize = 14;
    Alignment alignment = Alignment::UpperLeft;
    float lineSpacing = 1;
    std::string font;  // font name; empty: the default font
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    // Best fit: the text is drawn at the largest whole size from resizeTextMinSize to
    // resizeTextMaxSize at which it fits the rectangle (fontSize is not used); at the least size
    // when none does, with the overflow modes deciding what shows.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
};

}  // namespace platform
