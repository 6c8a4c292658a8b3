#pragma once
// The line and piece cutting behind Helper.GetLines, GetCells and Split, built twice: with AVX2
// (and BMI1 and POPCNT, which every processor with AVX2 has) and with SSE2, which every x86-64
// processor has. CutPieces and CutCrlfLines are the builds this processor runs; the others are
// here so that both builds can be checked on any machine that has AVX2.
#include <string_view>
#include <vector>

#include "base/Helper.h"

namespace tavimoor::textcut {

// The pieces of `s` cut at `separator` into `out`, which is empty. Throws std::length_error for a
// text of 4 GiB or more.
void CutPiecesSse2(std::string_view s, char separator, TextPieces& out);
void CutPiecesAvx2(std::string_view s, char separator, TextPieces& out);  // only where platform::HasAvx2()

// The lines of `s` at LF, a CR right before an LF taken off its line, appended to `out`. False,
// with `out` unspecified, when a CR is not followed by an LF.
bool CutCrlfLinesSse2(std::string_view s, std::vector<std::string_view>& out);
bool CutCrlfLinesAvx2(std::string_view s, std::vector<std::string_view>& out);  // only where platform::HasAvx2()

void CutPieces(std::string_view s, char separator, TextPieces& out);
bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out);

}  // namespace tavimoor::textcut
