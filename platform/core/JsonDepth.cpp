#include "platform/core/JsonDepth.h"

#include <stdexcept>
#include <string>

namespace platform {

std::optional<size_t> FindJsonTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return i;
                break;
            case ']':
            case '}':
                // A stray closer is the parser's to report; it must not buy extra depth later.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return std::nullopt;
}

void CheckJsonDepth(std::string_view text, std::string_view what) {
    if (const std::optional<size_t> at = FindJsonTooDeep(text))
        throw std::runtime_error(std::string(what) + ": JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                                 " levels (at byte " + std::to_string(*at) + ")");
}

}  // namespace platform
