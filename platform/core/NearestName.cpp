/*
 * Computes edit distance one row at a time and scans the known names for the smallest, then judges
 * whether it is small enough to suggest.
 */
#include "platform/core/NearestName.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace platform {

size_t NameDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value at j - 1, which row[j - 1] no longer holds once this row
        // has overwritten it.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

NearestName FindNearestName(std::string_view name, std::span<const std::string_view> known) {
    NearestName nearest;
    size_t best = std::numeric_limits<size_t>::max();
    for (std::string_view k : known) {
        const size_t d = NameDistance(name, k);
        if (d < best) {
            best = d;
            // A view of the caller's text, not a copy, so that text must outlive the result.
            nearest.name = k;
        }
    }
    nearest.close = !known.empty() && best <= std::max<size_t>(2, name.size() / 3);
    return nearest;
}

}  // namespace platform
