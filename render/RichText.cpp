/*
 * Translates a label's tagged text into Pango markup in one pass from left to right. Runs outside
 * tags are escaped, and a tag either becomes an element or is escaped and shown as typed. A stack
 * of open tags holds the text that closes each one, so elements end in nesting order whatever
 * order the label closes them in. Colour names are checked for their form alone, so the parser may
 * still refuse the result and the caller needs a fallback.
 */
#include "render/RichText.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace render {

namespace {

// An empty string passes; colourSpan turns it down afterwards by its length.
bool isHex(std::string_view s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isName(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// The opening span for a colour value; empty when the value is no colour.
std::string colourSpan(std::string_view v) {
    // One pair of matching quotes is dropped. The length check keeps a lone quote from counting as
    // both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string_view hex = v.substr(1);
        if (!isHex(hex)) return {};
        std::string rgb, alpha;
        if (hex.size() == 3 || hex.size() == 4) {
            // Short forms double each digit: #f80c gives ff8800 with alpha cc.
            for (size_t i = 0; i < 3; ++i) rgb += std::string(2, hex[i]);
            if (hex.size() == 4) alpha = std::string(2, hex[3]);
        } else if (hex.size() == 6 || hex.size() == 8) {
            rgb = std::string(hex.substr(0, 6));
            if (hex.size() == 8) alpha = std::string(hex.substr(6, 2));
        } else {
            return {};
        }
        std::string span = "<span foreground=\"#" + rgb + "\"";
        if (!alpha.empty()) {
            int a = std::stoi(alpha, nullptr, 16);
            // Alpha is widened from 8 to 16 bits: cc is 204 and gives 52428. The attribute's range
            // starts at 1, so 00 becomes 1.
            span += " alpha=\"" + std::to_string(std::max(1, a * 65535 / 255)) + "\"";
        }
        return span + ">";
    }
    // Letters alone get through, so a name cannot end the attribute early.
    if (!isName(v)) return {};
    return "<span foreground=\"" + std::string(v) + "\">";
}

struct Open {
    std::string name;   // the label's tag name
    std::string close;  // what closes it in the markup
};

}  // namespace

// Works byte by byte; the bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string RichTextToMarkup(std::string_view text, float scale) {
    std::string out;
    std::vector<Open> open;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            size_t next = text.find('<', i);
            if (next == std::string_view::npos) next = text.size();
            out += EscapeMarkup(text.substr(i, next - i));
            i = next;
            continue;
        }
        const size_t end = text.find('>', i);
        // With no '>' ahead nothing more can be a tag, so the rest is text.
        if (end == std::string_view::npos) {
            out += EscapeMarkup(text.substr(i));
            break;
        }
        std::string_view tag = text.substr(i + 1, end - i - 1);
        bool handled = false;
        if (!tag.empty() && tag[0] == '/') {
            std::string_view name = tag.substr(1);
            // Searches from the innermost tag outwards, then closes down to the match:
            // <b><i>x</b>y puts </i></b> before y, and the i is not reopened. A closing tag with
            // no open partner stays unhandled.
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k].name != name) continue;
                while (open.size() > k) {
                    out += open.back().close;
                    open.pop_back();
                }
                handled = true;
                break;
            }
        } else {
            const size_t eq = tag.find('=');
            std::string_view name = tag.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view{} : tag.substr(eq + 1);
            static constexpr std::string_view kSimple[] = {"b", "i", "u", "s", "sub", "sup"};
            for (std::string_view s : kSimple) {
                if (name == s && eq == std::string_view::npos) {
                    out += "<" + std::string(s) + ">";
                    open.push_back({std::string(s), "</" + std::string(s) + ">"});
                    handled = true;
                }
            }
            if (name == "br" && eq == std::string_view::npos) {
                out += "\n";
                handled = true;
            } else if (name == "color" && eq != std::string_view::npos) {
                std::string span = colourSpan(value);
                if (!span.empty()) {
                    out += span;
                    open.push_back({"color", "</span>"});
                    handled = true;
                }
            } else if (name == "size" && eq != std::string_view::npos) {
                char* stop = nullptr;
                // strtod needs a terminated string, which a string_view does not promise.
                const std::string v(value);
                const double size = std::strtod(v.c_str(), &stop);
                // The number must fill the whole value, so 12px is refused. <size=20> at scale 1.5
                // gives 30720, which is 30 pixels.
                if (!v.empty() && stop == v.c_str() + v.size() && size > 0 && size < 10000) {
                    // Sizes are in 1024ths of a point; the shaper runs at 72 dpi, so a point is a pixel.
                    out += "<span font_size=\"" + std::to_string(static_cast<long>(size * scale * 1024)) + "\">";
                    open.push_back({"size", "</span>"});
                    handled = true;
                }
            }
        }
        // A tag runs to the first '>' even across another '<', so in <x <b> the inner b opens
        // nothing and the whole piece is shown.
        if (!handled) out += EscapeMarkup(text.substr(i, end - i + 1));
        i = end + 1;
    }
    // The parser rejects unclosed elements, so what is left closes here, innermost first.
    while (!open.empty()) {
        out += open.back().close;
        open.pop_back();
    }
    return out;
}

}  // namespace render
