/*
 * Checks the text, parsing, time and file functions of Helper together with the block-wise cutting
 * in textcut. The cutting is held to literal tables first, then to a reference cut written byte by
 * byte, and last to texts with very many separators and to moves of the result. Pieces are copied
 * into owning strings before they are compared, so one expected list serves for GetCells,
 * GetLines, Split and the direct calls. Each test builds its own data; the file test also clears
 * its folder before it starts.
 */
#include "base/Helper.h"
#include "base/TextCut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace tavimoor {
namespace {

// The iterator-range constructor of the vector builds each string explicitly from its view, a
// conversion that would not happen implicitly. The copies own their bytes, and gtest can compare
// and print them.
template <class Views>
std::vector<std::string> strings(const Views& views) {
    return {views.begin(), views.end()};
}

struct CutCase {
    std::string text;
    std::vector<std::string> expected;
};

// A text with n line feeds gives n + 1 lines, so the empty text gives one empty line and "\n\n"
// gives three. Carriage returns go before the cut wherever they stand: "a\rb" is the single line
// "ab".
TEST(HelperGetLines, CutsAtLineFeedsAfterDroppingEveryCarriageReturn) {
    const std::vector<CutCase> cases = {
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb", {"ab"}},
        {"", {""}},
        {"\n\n", {"", "", ""}},
        {"one line", {"one line"}},
        {"x\n\ny", {"x", "", "y"}},
        // Longer than one 16-byte block, with separators on both sides of the block edge.
        {"0123456789abcde\nf0123456789abcdef\n\r\n", {"0123456789abcde", "f0123456789abcdef", "", ""}},
    };
    for (const auto& c : cases) {
        TextLines lines = Helper::GetLines(c.text);
        EXPECT_EQ(strings(lines.items), c.expected) << "text: " << c.text;
    }
}

// Here a carriage return is content, unlike in GetLines: "a\r" stays one cell of two bytes. A tab
// at the end opens one more, empty cell.
TEST(HelperGetCells, CutsAtTabsAndKeepsEverythingElse) {
    const std::vector<CutCase> cases = {
        {"a\t\tb", {"a", "", "b"}},
        {"", {""}},
        {"a\r", {"a\r"}},
        {"\t", {"", ""}},
        {"cat\t12\t0123456789abcdefghij\t", {"cat", "12", "0123456789abcdefghij", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(strings(Helper::GetCells(c.text)), c.expected) << "text: " << c.text;
}

// The block-wise cutting against a plain byte-by-byte cut, over every length around the block
// sizes and random separator positions: what GetCells and GetLines give, and each build of the
// cutting this machine can run (the plain C++ one everywhere).
TEST(HelperCutting, AgreesWithAPlainCutForEveryLengthAndPlacement) {
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    // The list starts with one empty piece and each separator opens another, so the empty text
    // gives one piece and "a\t\tb" gives "a", "" and "b".
    auto plainCut = [](std::string_view s, char sep) {
        std::vector<std::string> pieces(1);
        for (char c : s) {
            if (c == sep) pieces.emplace_back();
            else pieces.back() += c;
        }
        return pieces;
    };
    auto plainLines = [&](std::string_view s) {
        std::string noCr;
        for (char c : s)
            if (c != '\r') noCr += c;
        return plainCut(noCr, '\n');
    };
    // Tells whether some carriage return is not directly followed by a line feed. In "\r\r\n" the
    // first one counts, since a carriage return comes after it.
    auto hasLoneCr = [](std::string_view s) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return true;
        return false;
    };
    const std::vector<platform::blocks::Build> builds = platform::blocks::BuildsHere();
    const char alphabet[] = {'a', 'b', '\t', '\n', '\r', 'x'};
    for (size_t len = 0; len < 200; ++len) {
        for (int round = 0; round < 20; ++round) {
            std::string text(len, 'a');
            // Rounds 0 to 9 draw from all six characters, rounds 10 to 19 from the first three: a,
            // b and tab. The later texts hold no carriage return, so CutCrlfLines may not refuse
            // them.
            for (char& c : text) c = alphabet[rng() % (round < 10 ? 6 : 3)];
            const auto cells = plainCut(text, '\t');
            const auto lines = plainLines(text);
            EXPECT_EQ(strings(Helper::GetCells(text)), cells) << testing::PrintToString(text);
            EXPECT_EQ(strings(Helper::GetLines(text).items), lines) << testing::PrintToString(text);
            for (const platform::blocks::Build build : builds) {
                const char* name = platform::blocks::NameOf(build);
                TextPieces pieces;
                textcut::CutPieces(text, '\t', pieces, build);
                EXPECT_EQ(strings(pieces), cells) << name << " " << testing::PrintToString(text);
                std::vector<std::string_view> cut;
                // A refusal passes if the text has a lone carriage return. The reverse is not
                // demanded: a build that accepts such a text must still give the right lines.
                if (textcut::CutCrlfLines(text, cut, build)) {
                    EXPECT_EQ(strings(cut), lines) << name << " " << testing::PrintToString(text);
                } else {
                    EXPECT_TRUE(hasLoneCr(text)) << name << " " << testing::PrintToString(text);
                }
            }
        }
    }
}

// Texts dense with separators, so that one cut outgrows the pieces held in the object.
TEST(HelperCutting, SplitGrowsPastThePiecesHeldInline) {
    std::mt19937 rng(5);
    for (size_t len : {63u, 64u, 127u, 128u, 129u, 300u, 1000u, 4099u}) {
        std::string text(len, '\t');
        // About one byte in four becomes a letter and the rest stay tabs, so a text of 1000 bytes
        // gives roughly 750 pieces, many of them empty.
        for (char& c : text)
            if (rng() % 4 == 0) c = 'q';
        std::vector<std::string> expected(1);
        for (char c : text) {
            if (c == '\t') expected.emplace_back();
            else expected.back() += c;
        }
        EXPECT_EQ(strings(Helper::Split(text, '\t')), expected) << len;
    }
}

// Pieces held in the object and pieces moved to the heap both survive a move, and the moved-from
// object is left empty.
TEST(HelperCutting, PiecesMoveWithTheirViews) {
    // The counts lie below, just under, at and well past the inline capacity, so both kinds of
    // storage and the border between them are moved.
    for (size_t cells : {size_t{3}, TextPieces::kInline - 1, TextPieces::kInline, TextPieces::kInline * 3}) {
        std::string text;
        std::vector<std::string> expected;
        for (size_t i = 0; i < cells; ++i) {
            expected.push_back("c" + std::to_string(i));
            // The tab goes before each cell but the first, so the text cuts into exactly `cells`
            // pieces: for 3 it is "c0\tc1\tc2".
            text += (i ? "\t" : "") + expected.back();
        }
        TextPieces first = Helper::GetCells(text);
        TextPieces moved(std::move(first));
        // Reading `first` after the move is intended: TextPieces has to report size 0 then, which
        // is more than the standard library promises for most of its types.
        EXPECT_EQ(first.size(), 0u);
        EXPECT_EQ(strings(moved), expected) << cells;
        // The target already holds two pieces, which the move assignment has to replace and not
        // extend.
        TextPieces assigned = Helper::GetCells("x\ty");
        assigned = std::move(moved);
        EXPECT_EQ(strings(assigned), expected) << cells;
        EXPECT_EQ(assigned.back(), expected.back());
    }
}

// The view claims 4294967296 bytes, the first length that 32 bits cannot hold. Writing size_t{1}
// keeps the shift out of int, where a shift by 32 is undefined.
TEST(HelperCutting, RefusesTextsOfFourGibibytes) {
    const char byte = 'x';
    // Never read: the length is refused first.
    EXPECT_THROW(Helper::Split(std::string_view(&byte, size_t{1} << 32), '\t'), std::length_error);
}

// The empty text counts as 0, while a single space throws. Both ends of the int32_t range parse,
// and the next value beyond each must throw and not wrap round.
TEST(HelperParse, AcceptsDecimalIntegersWithSpaceAndOneSign) {
    const std::vector<std::pair<std::string, int32_t>> good = {
        {"", 0}, {" 42 ", 42}, {"-7", -7}, {"+7", 7}, {"\t13\r\n", 13}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : good) EXPECT_EQ(Helper::Parse(text), value) << text;
    for (const char* bad : {"abc", "12a", "1 2", "+-1", "--1", "2147483648", "-2147483649", " ", "0x10", "4.5"})
        EXPECT_THROW(Helper::Parse(bad), std::runtime_error) << bad;
}

// Negative times show as zero, hours appear from 3600 seconds and days from 86400. For INT32_MAX,
// 24855 days take 2147472000 seconds and leave 11647, which is 3 hours, 14 minutes and 7 seconds.
TEST(HelperTimeShow1, FormatsMinutesHoursAndDays) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-5, "00:00"},        {0, "00:00"},        {59, "00:59"},       {3599, "59:59"},
        {3600, "01:00:00"},   {86399, "23:59:59"}, {86400, "1天 00:00:00"}, {90061, "1天 01:01:01"},
        {172800, "2天 00:00:00"}, {INT32_MAX, "24855天 03:14:07"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Helper::TimeShow1(seconds, "天"), text) << seconds;
}

TEST(HelperTimeShow1, NeedsTheScriptTextFunctionOnlyForDays) {
    EXPECT_EQ(Helper::TimeShow1(3600), "01:00:00");
    EXPECT_THROW(Helper::TimeShow1(86400), std::runtime_error);
}

// Negative counters go on after INT32_MAX: -1 stands for 2147483647 + 1 milliseconds, which is
// 2147483 whole seconds. The LL suffixes keep the sum for INT32_MIN from overflowing int.
TEST(HelperUptime, MapsTheSignedMillisecondCounter) {
    EXPECT_EQ(Helper::UptimeSecondsFromCounter(-1), 2147483);
    EXPECT_EQ(Helper::UptimeSecondsFromCounter(999), 0);
    EXPECT_EQ(Helper::UptimeSecondsFromCounter(1000), 1);
    EXPECT_EQ(Helper::UptimeSecondsFromCounter(INT32_MIN), (2147483647LL + 2147483648LL) / 1000);
}

TEST(HelperFiles, SaveLoadAndListByPattern) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "helper_files";
    // Files left by an earlier run would show up in the listings below.
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // The length is given because a string built from the literal alone would end at the zero
    // byte. Saving and loading must keep all three bytes.
    Helper::SaveFile((dir / "a.txt").string(), std::string("x\0y", 3));
    Helper::SaveFile((dir / "b.txt").string(), "b");
    Helper::SaveFile((dir / "c.log").string(), "c");
    Helper::SaveFile((dir / "sub" / "d.txt").string(), "d");
    EXPECT_EQ(Helper::LoadFile((dir / "a.txt").string()), std::string("x\0y", 3));

    auto files = Helper::GetFiles(dir.string(), "*.txt");
    // Sorted first, so the test does not depend on the order in which the files are listed. The
    // file in "sub" must be absent, as the listing does not go into subfolders.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{(dir / "a.txt").string(), (dir / "b.txt").string()}));
    EXPECT_EQ(Helper::GetFiles(dir.string(), "?.log"), std::vector<std::string>{(dir / "c.log").string()});
    EXPECT_TRUE(Helper::GetFiles(dir.string(), "??.log").empty());

    EXPECT_THROW(Helper::LoadFile((dir / "missing").string()), std::runtime_error);
    EXPECT_THROW(Helper::GetFiles((dir / "missing").string(), "*"), std::runtime_error);
    // SaveFile does not create missing parent folders; it throws.
    EXPECT_THROW(Helper::SaveFile((dir / "no" / "such" / "x").string(), "x"), std::runtime_error);
}

}  // namespace
}  // namespace tavimoor
