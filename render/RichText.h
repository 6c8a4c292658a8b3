#pragma once
// The rich-text tags labels understand, turned into the markup the text shaper reads.
//
// Tags: <b> <i> <u> <s> <sub> <sup>, <color=#RGB|#RRGGBB|#RRGGBBAA|name>, <size=N> (N in the
// label's units), <br>. A tag closes with </name>; a closing tag closes the innermost open tag of
// that name and everything opened after it; tags left open close at the end. Anything else that
// looks like a tag is shown as written.
#include <string>
#include <string_view>

namespace render {

// Markup for the shaper; sizes in <size=N> are multiplied by scale (label units to pixels).
std::string RichTextToMarkup(std::string_view text, float scale);
// The text with every character the markup gives a meaning escaped.
std::string EscapeMarkup(std::string_view text);

}  // namespace render
