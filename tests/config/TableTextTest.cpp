// The table pass against the plain rules it follows (tests/support/TextRules.h), on random texts made of the bytes
// that matter: separators, CRs, ASCII, two-, three- and four-byte characters, and bytes that are no
// UTF-8 at all — either mixed freely, or mostly well-formed text in which a stray piece now and then
// sends the pass down its exact path in the middle of a text.
#include "config/TableText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "content/ResEncoder.h"
#include "tests/support/TextRules.h"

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

using test::Rows;

Rows cutRows(std::string_view text, const table::Cut& cut) {
    Rows rows;
    for (size_t r = 0; r < cut.rowCount(); ++r) {
        const table::Cut::Row row = cut.row(r);
        rows.emplace_back();
        for (uint32_t c = 0; c < row.cellCount(); ++c) rows.back().emplace_back(row.cell(text, c, row.cellCount()));
    }
    return rows;
}

// The cut of `text` gives the rows the rule makes of `plain`, the text without its CRs.
void expectCut(std::string_view text, const table::Cut& cut, std::string_view plain) {
    std::vector<uint32_t> emptyLines;
    EXPECT_EQ(cutRows(text, cut), test::CutByRule(plain, emptyLines));
    EXPECT_EQ(cut.emptyLines, emptyLines);
}

struct Choice {
    std::string name;
    table::PassChoice how;
};
// Every build this machine runs, in one pass and in parts. The parts of these small texts are a few
// bytes long; a part that cannot be cut on its own (a lone CR, a stray piece) sends the whole text
// through one pass.
std::vector<Choice> choices() {
    std::vector<Choice> out;
    for (const platform::blocks::Build build : platform::blocks::BuildsHere()) {
        const std::string name = platform::blocks::NameOf(build);
        out.push_back({name, {build, 1}});
        out.push_back({name + " in 3 parts", {build, 3}});
    }
    return out;
}

TEST(TableText, CopyAndCutFollowTheRules) {
    std::mt19937 rng(7);
    for (const Choice& build : choices()) {
        for (const char* key : {"k", "", "\x7F", "\t", "é"}) {
            const ResEncoder encoder({key, 0});
            const char16_t keyCode = encoder.KeyCode();
            // Kept from round to round, as a reader keeps them from read to read.
            table::Buffer<char> text;
            table::Cut cut;
            for (int round = 0; round < 1500; ++round) {
                const std::string stored = randomText(rng, 1 + round % 120, round % 2 == 0 ? 3 : 40, round % 3 != 0);
                SCOPED_TRACE(testing::Message() << build.name << " key " << key << " round " << round);
                const std::string plain = withoutCr(test::ScrambleByRule(stored, keyCode));
                table::CopyAndCutText(stored, &encoder, text, cut, build.how);
                const std::string decoded(text.data(), text.size());
                ASSERT_EQ(withoutCr(decoded), plain);
                expectCut(decoded, cut, plain);
                table::CopyAndCutText(stored, nullptr, text, cut, build.how);
                const std::string copied(text.data(), text.size());
                ASSERT_EQ(withoutCr(copied), withoutCr(stored));
                expectCut(copied, cut, withoutCr(stored));

                EXPECT_EQ(table::CutText(stored, cut, build.how), stored.find('\r') == std::string::npos);
                const std::string copiedPlain = withoutCr(copied);
                ASSERT_TRUE(table::CutText(copiedPlain, cut, build.how));
                expectCut(copiedPlain, cut, copiedPlain);
            }
        }
    }
}

// Everything a pass leaves, to compare one way of passing a text with another: the text, where
// every cell lies in it, and the empty lines.
struct Passed {
    std::string text;
    std::vector<std::vector<std::pair<size_t, size_t>>> cells;
    std::vector<uint32_t> emptyLines;
    bool operator==(const Passed&) const = default;
};

Passed passed(std::string_view text, const table::Cut& cut) {
    Passed p{std::string(text), {}, cut.emptyLines};
    for (size_t r = 0; r < cut.rowCount(); ++r) {
        const table::Cut::Row row = cut.row(r);
        p.cells.emplace_back();
        for (uint32_t c = 0; c < row.cellCount(); ++c) {
            const std::string_view cell = row.cell(text, c, row.cellCount());
            p.cells.back().emplace_back(static_cast<size_t>(cell.data() - text.data()), cell.size());
        }
    }
    return p;
}

Passed copiedInParts(std::string_view stored, const ResEncoder* unscramble, table::PassChoice how) {
    table::Buffer<char> text;
    table::Cut cut;
    table::CopyAndCutText(stored, unscramble, text, cut, how);
    return passed(std::string_view(text.data(), text.size()), cut);
}

// Cut in parts, a text gives exactly what one pass gives: the same text, the same offsets, the same
// empty lines, whatever the number of parts and wherever their edges fall. A text the parts cannot
// take on their own — a lone CR or a stray piece near its end, after the other parts are done — is
// passed again whole.
TEST(TableText, PartsGiveWhatOnePassGives) {
    std::mt19937 rng(5);
    const ResEncoder encoder({"k", 0});
    for (int round = 0; round < 60; ++round) {
        std::string plain = randomText(rng, 20 + static_cast<size_t>(round) * 97, 1000000, false);
        if (round % 4 == 1) plain += "\n\n";
        if (round % 4 == 2) plain += "tail\r\n\n\r\n";
        if (round % 5 == 3) plain += round % 2 == 0 ? "\rlone" : "\xF0\x9F\x98\xBA stray";
        const std::string stored = encoder.EncodeTxt(plain);
        const std::string withoutCrs = withoutCr(plain);
        for (const platform::blocks::Build build : platform::blocks::BuildsHere()) {
            const Passed decoded = copiedInParts(stored, &encoder, {build, 1});
            const Passed copied = copiedInParts(plain, nullptr, {build, 1});
            table::Cut whole;
            ASSERT_TRUE(table::CutText(withoutCrs, whole, {build, 1}));
            const Passed cutWhole = passed(withoutCrs, whole);
            for (size_t parts = 2; parts <= 8; ++parts) {
                SCOPED_TRACE(testing::Message() << "round " << round << " " << platform::blocks::NameOf(build) << " " << parts << " parts");
                EXPECT_EQ(copiedInParts(stored, &encoder, {build, parts}), decoded);
                EXPECT_EQ(copiedInParts(plain, nullptr, {build, parts}), copied);
                table::Cut cut;
                ASSERT_TRUE(table::CutText(withoutCrs, cut, {build, parts}));
                EXPECT_EQ(passed(withoutCrs, cut), cutWhole);
                EXPECT_EQ(table::CutText(plain, cut, {build, parts}), plain.find('\r') == std::string::npos);
            }
        }
    }
}

// A first read sizes the text's block from the stored text once; it does not grow it near the end
// (which copied the whole text a second time).
TEST(TableText, AFirstCopyFitsTheTextsBlock) {
    std::mt19937 rng(11);
    const ResEncoder encoder({"k", 0});
    for (const Choice& build : choices()) {
        for (size_t pieces : {1, 40, 700, 3000, 60000}) {
            const std::string stored = encoder.EncodeTxt(randomText(rng, pieces, 1000000, false));
            SCOPED_TRACE(testing::Message() << build.name << ", " << stored.size() << " bytes");
            table::Buffer<char> text;
            table::Cut cut;
            table::CopyAndCutText(stored, &encoder, text, cut, build.how);
            EXPECT_EQ(text.size(), stored.size());
            EXPECT_LT(text.capacity(), stored.size() + 1024);
        }
    }
}

}  // namespace
}  // namespace tavimoor
