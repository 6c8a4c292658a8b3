#pragma once
// The known name nearest to a misspelt one, so that a warning about an unknown key can say which
// key was probably meant.
#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

// Insertions, deletions and substitutions that turn a into b, letter case aside.
size_t NameDistance(std::string_view a, std::string_view b);

struct NearestName {
    std::string_view name;  // empty when there was nothing to choose from
    // Few enough edits away (at most two, or a third of the misspelt name's length) to be what
    // was meant rather than merely the least unlike.
    bool close = false;
};

// The first of the known names nearest to name.
NearestName FindNearestName(std::string_view name, std::span<const std::string_view> known);

}  // namespace platform
