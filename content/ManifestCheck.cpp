#include <algorithm>

#include "content/ManifestText.h"

namespace tavimoor {

bool IsWholeManifestText(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.empty() || text.back() != '\n') return false;
    // The header's text is not checked: readers ignore it.
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);  // found: the text ends with a line feed
        const std::string_view line = text.substr(at, end - at);
        if (std::count(line.begin(), line.end(), '\t') < 4) return false;
        at = end + 1;
    }
    return true;
}

}  // namespace tavimoor
