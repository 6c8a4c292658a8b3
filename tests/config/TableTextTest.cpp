// The table pass against the general helpers it stands in for, on random texts made of the bytes
// that matter: separators, CRs, ASCII, two-, three- and four-byte characters, and bytes that are no
// UTF-8 at all — either mixed freely, or mostly well-formed text in which a stray piece now and then
// sends the pass down its exact path in the middle of a text.
#include "config/TableText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "boot/Helper.h"
#include "content/ResEncoder.h"

namespace tavimoor {
namespace {

const std::vector<std::string> wellFormedPieces = {
    "\t", "\n", "\r\n", "a", "Z9", " ", "\"", "0123456789abcdefghij", "é", "ß", "天", "猫咪", "\xE0\xA0\x80",
    "\xED\x9F\xBF", "\xDF\xBF", "\xEF\xBF\xBF", "\xC2\x80"};
const std::vector<std::string> strayPieces = {"😺", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\xFF", "\xE0\x9F\xBF"};

// About one piece in `strayOdds` is a stray one; with `loneCrs`, about one in eighteen is a CR
// without a line feed after it (a text saved with CR LF has none).
std::string randomText(std::mt19937& rng, size_t pieces, unsigned strayOdds, bool loneCrs) {
    std::uniform_int_distribution<size_t> wellFormed(0, wellFormedPieces.size() - (loneCrs ? 0 : 1));
    std::uniform_int_distribution<size_t> stray(0, strayPieces.size() - 1);
    std::uniform_int_distribution<unsigned> odds(1, strayOdds);
    std::string out;
    for (size_t k = 0; k < pieces; ++k) {
        if (odds(rng) == 1) {
            out += strayPieces[stray(rng)];
            continue;
        }
        const size_t pick = wellFormed(rng);
        out += pick < wellFormedPieces.size() ? wellFormedPieces[pick] : "\r";
    }
    return out;
}

std::string withoutCr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

using Rows = std::vector<std::vector<std::string>>;

// What GetLines and GetCells make of a text, empty lines left out.
Rows helperRows(std::string_view text, std::vector<uint32_t>& emptyLines) {
    Rows rows;
    TextLines lines = Helper::GetLines(text);
    for (size_t i = 0; i < lines.items.size(); ++i) {
        if (lines.items[i].empty()) {
            if (i + 1 != lines.items.size()) emptyLines.push_back(static_cast<uint32_t>(i + 1));
            continue;
        }
        auto cells = Helper::GetCells(lines.items[i]);
        rows.emplace_back(cells.begin(), cells.end());
    }
    return rows;
}

Rows cutRows(std::string_view text, const table::Cut& cut) {
    Rows rows;
    for (size_t r = 0; r + 1 < cut.rowFirstCell.size(); ++r) {
        rows.emplace_back();
        for (uint32_t k = cut.rowFirstCell[r]; k < cut.rowFirstCell[r + 1]; ++k) {
            const uint32_t end = k + 1 < cut.rowFirstCell[r + 1] ? cut.cellStarts[k + 1] - 1 : cut.rowEnds[r];
            rows.back().emplace_back(text.substr(cut.cellStarts[k], end - cut.cellStarts[k]));
        }
    }
    return rows;
}

// The cut of `text` gives the rows the helpers make of `plain`, the text without its CRs.
void expectCut(std::string_view text, const table::Cut& cut, std::string_view plain) {
    std::vector<uint32_t> emptyLines;
    EXPECT_EQ(cutRows(text, cut), helperRows(plain, emptyLines));
    EXPECT_EQ(cut.emptyLines, emptyLines);
}

using CopyAndCut = void (*)(std::string_view, bool, table::Buffer<char>&, table::Cut&);
using CutOnly = bool (*)(std::string_view, table::Cut&);

TEST(TableText, CopyAndCutAgreeWithTheGeneralHelpers) {
    struct Build {
        const char* name;
        CopyAndCut copyAndCut;
        CutOnly cut;
    };
    const Build builds[] = {{"best", table::CopyAndCutText, table::CutText}, {"sse2", table::CopyAndCutTextSse2, table::CutTextSse2}};
    std::mt19937 rng(7);
    for (const Build& build : builds) {
        for (const char* key : {"k", "", "\x7F", "\t", "é"}) {
            ResEncoder::Configure(key, 0);
            // Kept from round to round, as a reader keeps them from read to read.
            table::Buffer<char> text;
            table::Cut cut;
            for (int round = 0; round < 1500; ++round) {
                const std::string stored = randomText(rng, 1 + round % 120, round % 2 == 0 ? 3 : 40, round % 3 != 0);
                SCOPED_TRACE(testing::Message() << build.name << " key " << key << " round " << round);
                const std::string plain = withoutCr(ResEncoder::DecodeTxt(stored));
                build.copyAndCut(stored, true, text, cut);
                const std::string decoded(text.data(), text.size());
                ASSERT_EQ(withoutCr(decoded), plain);
                expectCut(decoded, cut, plain);
                build.copyAndCut(stored, false, text, cut);
                const std::string copied(text.data(), text.size());
                ASSERT_EQ(withoutCr(copied), withoutCr(stored));
                expectCut(copied, cut, withoutCr(stored));

                EXPECT_EQ(build.cut(stored, cut), stored.find('\r') == std::string::npos);
                const std::string copiedPlain = withoutCr(copied);
                ASSERT_TRUE(build.cut(copiedPlain, cut));
                expectCut(copiedPlain, cut, copiedPlain);
            }
        }
    }
    ResEncoder::Configure("", 0);
}

// A first read sizes the text's block from the stored text once; it does not grow it near the end
// (which copied the whole text a second time).
TEST(TableText, AFirstCopyFitsTheTextsBlock) {
    std::mt19937 rng(11);
    ResEncoder::Configure("k", 0);
    for (CopyAndCut copyAndCut : {table::CopyAndCutText, table::CopyAndCutTextSse2}) {
        for (size_t pieces : {1, 40, 700, 3000, 60000}) {
            const std::string stored = ResEncoder::EncodeTxt(randomText(rng, pieces, 1000000, false));
            SCOPED_TRACE(testing::Message() << stored.size() << " bytes");
            table::Buffer<char> text;
            table::Cut cut;
            copyAndCut(stored, true, text, cut);
            EXPECT_EQ(text.size(), stored.size());
            EXPECT_LT(text.capacity(), stored.size() + 1024);
        }
    }
    ResEncoder::Configure("", 0);
}

}  // namespace
}  // namespace tavimoor
