#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// Content JSON (templates, scenes, atlases, materials, skeletons, clips, build settings) nests at
// most this many arrays and objects. The readers behind the parser walk documents recursively, so
// a deeper document is refused before it is parsed at all.
inline constexpr int kMaxJsonDepth = 512;

// The byte offset of the bracket that opens level kMaxJsonDepth + 1, or nothing when the text stays
// within the bound. Brackets inside strings do not count; the text need not be valid JSON.
std::optional<size_t> FindJsonTooDeep(std::string_view text);

// Throws std::runtime_error "<what>: JSON nested deeper than 512 levels (at byte N)" when the text
// is too deep.
void CheckJsonDepth(std::string_view text, std::string_view what);

}  // namespace platform
