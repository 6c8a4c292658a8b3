// The manifest parser's number cells, its cutting of lines that fall across its scan blocks, and
// the ordered map it fills.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/ManifestText.h"

namespace tavimoor {
namespace {

const std::string kHash = "00112233445566778899aabbccddeeff";
const std::string kHeader = "header\n";

TEST(ManifestNumbers, CrcAndSizeCellsFollowTheDecimalRules) {
    struct Case {
        std::string cell;
        std::optional<uint32_t> crc;
        std::optional<int64_t> size;
    };
    const std::vector<Case> cases = {
        {"0", 0u, 0},
        {"7", 7u, 7},
        {"+7", 7u, 7},
        {"-7", std::nullopt, -7},
        {"-0", std::nullopt, 0},
        {" \v\f\r42 \r", 42u, 42},
        {"123456789", 123456789u, 123456789},
        {"4294967295", 4294967295u, 4294967295},
        {"4294967296", std::nullopt, 4294967296},
        {"1234567890123456", std::nullopt, 1234567890123456},    // the widest run read in one go
        {"12345678901234567", std::nullopt, 12345678901234567},  // one digit more
        {"9223372036854775807", std::nullopt, 9223372036854775807},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"-9223372036854775809", std::nullopt, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"000000000000000000000000004294967295", 4294967295u, 4294967295},
        {"+0000000000000009", 9u, 9},
        {"-00000000000000000000000009223372036854775808", std::nullopt, INT64_MIN},
        // Bytes next to the digits, first, inside and last.
        {"/12", std::nullopt, std::nullopt},
        {"12:", std::nullopt, std::nullopt},
        {"1/2", std::nullopt, std::nullopt},
        {"123456789012345:", std::nullopt, std::nullopt},
        {":23456789012345678", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        // Signs: one, in front, and digits after it.
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"-+1", std::nullopt, std::nullopt},
        {"1+", std::nullopt, std::nullopt},
        {"\x01" "1", std::nullopt, std::nullopt},  // a control byte that is no white space
    };
    // The cell as the CRC or the size of a line: read as `expected`, or refused with the error
    // that names the line.
    const auto expectCell = [](const std::string& line, const auto& expected, const auto field, const char* what) {
        if (expected) {
            const auto dic = ParseManifestText(kHeader + line);
            ASSERT_EQ(dic.size(), 1u) << line;
            EXPECT_EQ((*dic.find("n")).*field, *expected) << line;
            return;
        }
        try {
            ParseManifestText(kHeader + line);
            ADD_FAILURE() << what << " accepted: " << line;
        } catch (const ManifestFormatError& e) {
            EXPECT_EQ(std::string(e.what()), "bundle manifest: bad " + std::string(what) + " in line \"" + line + "\"");
        }
    };
    for (const Case& c : cases) {
        expectCell("n\t" + kHash + "\t" + c.cell + "\ttrue\t1", c.crc, &BundleVersionEntry::CRC, "CRC");
        expectCell("n\t" + kHash + "\t1\ttrue\t" + c.cell, c.size, &BundleVersionEntry::Size, "size");
    }
}

// The parser looks at the text in blocks of 64 bytes: every separator must count wherever it falls,
// and the last partial block must neither lose nor invent one.
TEST(ManifestLines, ReadTheSameWhereverTheScanBlocksFall) {
    const std::string body = "a.ab\t" + kHash + "\t1\tTrue\t10\n"
                             "short\n"
                             "b.ab\t" + kHash + "\t2\tfalse\t20\tmore\tcells\n"
                             "c.ab\t" + kHash + "\t3\tTRUE\t30";
    for (size_t pad = 0; pad <= 130; ++pad) {
        for (const char* end : {"", "\n", "\r\n", "\n\n"}) {
            const std::string text = std::string(pad, 'h') + "\n" + body + end;
            const auto dic = ParseManifestText(text);
            ASSERT_EQ(dic.size(), 3u) << pad;
            std::string seen;
            for (const auto& [name, v] : dic) seen += std::string(name) + ":" + std::to_string(v.CRC) + ":" + std::to_string(v.Size) + " ";
            EXPECT_EQ(seen, "a.ab:1:10 b.ab:2:20 c.ab:3:30 ") << pad << " padding bytes";
            EXPECT_TRUE(dic.find("c.ab")->bLoadFromPackaged) << pad;
        }
        // A tab as the very last byte still makes the fifth cell (empty, so a bad size).
        const std::string lastTab = "d.ab\t" + kHash + "\t4\ttrue\t";
        EXPECT_THROW(ParseManifestText(std::string(pad, 'h') + "\n" + body + "\n" + lastTab), ManifestFormatError) << pad;
        // Only the header: nothing, whatever its length.
        EXPECT_TRUE(ParseManifestText(std::string(pad, '\t')).empty()) << pad;
    }
}

TEST(OrderedMap, KeysOfEveryLengthSurviveGrowingAndKeepTheirOrder) {
    OrderedMap<int> map;  // no reserve: the index is rebuilt as it grows
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        // Lengths 0 to 40, keys that differ only in their last byte among them.
        std::string key(static_cast<size_t>(i % 41), 'k');
        if (!key.empty()) key.back() = static_cast<char>('A' + i / 41);
        if (i % 41 > 10) key[3] = static_cast<char>('a' + i % 7);
        if (map.contains(key)) continue;
        keys.push_back(key);
        ASSERT_TRUE(map.insert(key, i)) << key;
    }
    ASSERT_EQ(map.size(), keys.size());
    size_t at = 0;
    for (const auto& [key, value] : map) {
        ASSERT_EQ(key, keys[at++]);
        EXPECT_EQ(map.find(key), &value) << key;
        EXPECT_FALSE(map.insert(key, -1)) << "a second insert of " << key;
    }
    EXPECT_EQ(map.find("absent"), nullptr);
    map["new"] = 5;
    EXPECT_EQ(*map.find("new"), 5);
    EXPECT_EQ(map.size(), keys.size() + 1);
}

}  // namespace
}  // namespace tavimoor
