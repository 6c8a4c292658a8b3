#pragma once
// Shaped text painted at the current origin, shared by the painters that show text.
#include "platform/widgets/TextGraphic.h"
#include "render/Painter.h"

namespace render {

// Paints the text of request (its scale set here, from cr's) with its box's upper-left corner at
// the user space's origin, faded by alpha. owner keys the shaped image in the frame's text cache:
// one owner, one image kept between frames.
void paintText(Frame& f, const void* owner, TextRequest request, double alpha);

// A label's text in its rectangle: with markup read when rich, lines wrapped at its width when wrap
// and the label's horizontal overflow wraps, fitted and cut as the label asks.
void paintLabel(Frame& f, const platform::TextGraphic& label, bool rich, bool wrap, const Area& area);

}  // namespace render
