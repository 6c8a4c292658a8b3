#pragma once
// The line and piece cutting behind Helper.GetLines, GetCells and Split, in every build of the
// block scan (platform/core/BlockScan.h): AVX2 (with BMI1 and POPCNT, which every processor with
// AVX2 has), SSE2, which every x86-64 processor has, and plain C++ for every other processor.
#include <string_view>
#include <vector>

#include "base/Helper.h"
#include "platform/core/BlockScan.h"

namespace tavimoor::textcut {

// The pieces of `s` cut at `separator` into `out`, which is empty. Throws std::length_error for a
// text of 4 GiB or more.
void CutPieces(std::string_view s, char separator, TextPieces& out);

// The lines of `s` at LF, a CR right before an LF taken off its line, appended to `out`. False,
// with `out` unspecified, when a CR is not followed by an LF.
bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out);

// The same in a chosen build, one of platform::blocks::BuildsHere(), so that every build can be
// checked on one machine.
void CutPieces(std::string_view s, char separator, TextPieces& out, platform::blocks::Build build);
bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out, platform::blocks::Build build);

}  // namespace tavimoor::textcut
