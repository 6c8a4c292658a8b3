// The table passes against the general helpers they stand in for, on random texts made of the
// bytes that matter: separators, CRs, ASCII, two-, three- and four-byte characters, and bytes that
// are no UTF-8 at all.
#include "config/TableText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "boot/Helper.h"
#include "content/ResEncoder.h"

namespace tavimoor {
namespace {

std::string randomText(std::mt19937& rng, size_t pieces) {
    static const std::vector<std::string> parts = {
        "\t", "\n", "\r", "\r\n", "a", "Z9", " ", "\"", "0123456789abcdefghij", "é", "ß", "天", "猫咪", "\xE0\xA0\x80",
        "\xED\x9F\xBF", "😺", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\xFF"};
    std::uniform_int_distribution<size_t> pick(0, parts.size() - 1);
    std::string out;
    for (size_t k = 0; k < pieces; ++k) out += parts[pick(rng)];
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

TEST(TableText, CopyAndCutAgreeWithTheGeneralHelpers) {
    std::mt19937 rng(7);
    for (const char* key : {"k", "", "\x7F", "é"}) {
        ResEncoder::Configure(key, 0);
        for (int round = 0; round < 1500; ++round) {
            const std::string stored = randomText(rng, 1 + round % 120);
            SCOPED_TRACE(testing::Message() << "key " << key << " round " << round);
            table::Buffer<char> buffer;
            table::CopyText(stored, true, buffer);
            ASSERT_EQ(std::string_view(buffer.data(), buffer.size()), withoutCr(ResEncoder::DecodeTxt(stored)));
            table::CopyText(stored, false, buffer);
            const std::string copied(buffer.data(), buffer.size());
            ASSERT_EQ(copied, withoutCr(stored));

            table::Cut cut;
            EXPECT_EQ(table::CutText(stored, cut), stored.find('\r') == std::string::npos);
            ASSERT_TRUE(table::CutText(copied, cut));
            std::vector<uint32_t> emptyLines;
            EXPECT_EQ(cutRows(copied, cut), helperRows(copied, emptyLines));
            EXPECT_EQ(cut.emptyLines, emptyLines);
        }
    }
    ResEncoder::Configure("", 0);
}

}  // namespace
}  // namespace tavimoor
