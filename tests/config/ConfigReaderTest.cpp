/*
 * Checks how a stored table is cut into rows and cells, how the reader answers good and bad
 * indices, and how compound cells are split further. A test stores a text, reads it with
 * ReadConfig from the packaged resources or with ReadConfig_Editor from the project folder, and
 * compares rows, cells and warnings with lists written by hand. Many tests run on a platform kind
 * with plain and one with scrambled storage, expecting the same answers. Loaded resources are
 * dropped before a path is written again, so that the new text is the one read.
 */
#include "config/ConfigReader.h"

#include <stdexcept>

#include "ConfigFixture.h"

namespace tavimoor::testing_config {
namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr const char* kPath = "Assets/RawResources/Config/Table.txt";

// Copies the cells out of the shared rows, so the result does not change when the reader reads
// again. GetLine is not null here because r stays below LineCount.
Rows rowsOf(ConfigReader& reader) {
    Rows rows;
    for (int32_t r = 0; r < reader.LineCount(); ++r) rows.push_back(*reader.GetLine(r));
    return rows;
}

// GetCell answers what GetLine holds, cell by cell, before any row was handed out.
Rows cellsOf(ConfigReader& reader, const Rows& shape) {
    // The number of cells comes from the expected shape, so a cell too many in the reader goes
    // unnoticed here; the rowsOf comparison made alongside catches it. A cell too few answers ""
    // and logs a warning.
    Rows rows;
    for (size_t r = 0; r < shape.size(); ++r) {
        rows.emplace_back();
        for (size_t c = 0; c < shape[r].size(); ++c)
            rows.back().emplace_back(reader.GetCell(static_cast<int32_t>(r), static_cast<int32_t>(c)));
    }
    return rows;
}

// One stored text with the rows it must give. The warnings are the complete list in order, so an
// extra one fails the case as well.
struct ReadCase {
    const char* name;
    std::string text;
    Rows rows;
    std::vector<std::string> warnings;
};

std::string emptyLine(int line) { return "配置表读取 第 " + std::to_string(line) + " 行 数据为空：" + kPath; }

const std::vector<ReadCase>& readCases() {
    // A line feed ends a line and opens none after the last: "x\n\n\n" is x and two empty lines, 2
    // and 3. CRs are dropped wherever they stand, so "\r\n" counts as empty, yet a line of spaces
    // or tabs is a row. A text that is only "\r" reads successfully with no rows and no warning,
    // unlike a text of zero bytes.
    static const std::vector<ReadCase> cases = {
        {"crlf with an empty line", "a\tb\r\n\r\nc\n", {{"a", "b"}, {"c"}}, {emptyLine(2)}},
        {"empty cells kept", "a\t\tb\t", {{"a", "", "b", ""}}, {}},
        {"empty first line", "\nx\ty", {{"x", "y"}}, {emptyLine(1)}},
        {"line of spaces", "   \n", {{"   "}}, {}},
        {"line of tabs", "\t\t", {{"", "", ""}}, {}},
        {"lone cr removed", "a\rb\tc\r", {{"ab", "c"}}, {}},
        {"quotes kept", "\"q\"\t\" x \"", {{"\"q\"", "\" x \""}}, {}},
        {"rows of different lengths", "id\tname\tcount\n7\n8\tcat\n", {{"id", "name", "count"}, {"7"}, {"8", "cat"}}, {}},
        {"empty lines at the end", "x\n\n\n", {{"x"}}, {emptyLine(2), emptyLine(3)}},
        {"only a carriage return", "\r", {}, {}},
        {"utf-8 and long cells", "天\t0123456789abcdefghijklmnopqrstuvwxyz\n猫咪\t\t",
         {{"天", "0123456789abcdefghijklmnopqrstuvwxyz"}, {"猫咪", "", ""}}, {}},
    };
    return cases;
}

class ConfigReaderTest : public ConfigFixture {};

TEST_F(ConfigReaderTest, ReadsRowsAndCellsAsStoredAndScrambled) {
    for (platform::PlatformKind kind : {platform::PlatformKind::Other, platform::PlatformKind::Android}) {
        // This comes before WriteResource, which scrambles the text or not according to the kind
        // set at that moment.
        platform::Device::SetPlatformKind(kind);
        for (const ReadCase& c : readCases()) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::string(platform::PlatformKindName(kind)));
            // All cases share kPath, so what was loaded for the case before is dropped first.
            platform::Resources::UnloadAll();
            WriteResource(kPath, c.text);
            log.clear();
            ConfigReader reader;
            ASSERT_TRUE(reader.ReadConfig(kPath));
            EXPECT_EQ(reader.configPath, kPath);
            EXPECT_EQ(Warnings(), c.warnings);
            ASSERT_EQ(reader.LineCount(), static_cast<int32_t>(c.rows.size()));
            // Cells are asked for before rowsOf calls GetLine, so GetCell is tried while no row
            // has been handed out yet.
            EXPECT_EQ(cellsOf(reader, c.rows), c.rows);
            EXPECT_EQ(rowsOf(reader), c.rows);
        }
    }
}

TEST_F(ConfigReaderTest, MissingOrEmptyTableAnswersFalseAndDropsTheRowsOfTheLastRead) {
    for (platform::PlatformKind kind : {platform::PlatformKind::Other, platform::PlatformKind::Android}) {
        SCOPED_TRACE(std::string(platform::PlatformKindName(kind)));
        platform::Device::SetPlatformKind(kind);
        platform::Resources::UnloadAll();
        WriteResource("Assets/Full.txt", "a\tb\n");
        WriteResource("Assets/Empty.txt", "");
        ConfigReader reader;
        // The reader is filled first, so that a count of 0 after the failed read shows that the
        // old rows were dropped and not that there were none.
        ASSERT_TRUE(reader.ReadConfig("Assets/Full.txt"));
        log.clear();

        EXPECT_FALSE(reader.ReadConfig("Assets/Missing.txt"));
        EXPECT_EQ(reader.LineCount(), 0);
        // configPath takes the new path even when the read fails, so later warnings name the table
        // that was asked for last.
        EXPECT_EQ(reader.configPath, "Assets/Missing.txt");
        EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 失败：Assets/Missing.txt"});

        // Filled again for the second failure: an existing but empty table also answers false,
        // with a warning of its own.
        ASSERT_TRUE(reader.ReadConfig("Assets/Full.txt"));
        log.clear();
        EXPECT_FALSE(reader.ReadConfig("Assets/Empty.txt"));
        EXPECT_EQ(reader.LineCount(), 0);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 内容为空：Assets/Empty.txt"});
    }
}

TEST_F(ConfigReaderTest, IndicesPastTheEndWarnAndNegativeIndicesThrow) {
    WriteResource(kPath, "a\tb\nc\n");
    ConfigReader reader;
    ASSERT_TRUE(reader.ReadConfig(kPath));
    log.clear();

    // The table has rows 0 and 1, so 2 is the first index past the end. GetLine and both GetCell
    // calls each log this same text once.
    const std::string lineWarning = std::string("配置表读取 获取Line内容 lineIdx错误：path=") + kPath + " lineIdx=2";
    EXPECT_EQ(reader.GetLine(2), nullptr);
    EXPECT_EQ(reader.GetCell(2, 0), "");
    // No row: no cell check at all, so a negative cell index is not looked at either.
    EXPECT_EQ(reader.GetCell(2, -1), "");
    EXPECT_EQ(Warnings(), (std::vector<std::string>{lineWarning, lineWarning, lineWarning}));

    log.clear();
    // The limit belongs to the row: row 0 has two cells and fails from index 2, row 1 has one and
    // fails from index 1.
    EXPECT_EQ(reader.GetCell(0, 2), "");
    EXPECT_EQ(reader.GetCell(1, 1), "");
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              std::string("配置表读取 获取Cell内容 cellIdx错误：path=") + kPath + " lineIdx=0 cellIdx=2",
                              std::string("配置表读取 获取Cell内容 cellIdx错误：path=") + kPath + " lineIdx=1 cellIdx=1"}));

    log.clear();
    // A negative index throws and logs nothing, while one past the end logs and throws nothing. A
    // negative cell index is reached only when the row exists.
    EXPECT_THROW(reader.GetLine(-1), std::out_of_range);
    EXPECT_THROW(reader.GetCell(-1, 0), std::out_of_range);
    EXPECT_THROW(reader.GetCell(0, -1), std::out_of_range);
    EXPECT_TRUE(Warnings().empty());

    // The warnings name configPath as it is now, also after Clear.
    reader.Clear();
    reader.configPath = "renamed";
    EXPECT_EQ(reader.GetCell(0, 0), "");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 获取Line内容 lineIdx错误：path=renamed lineIdx=0"});
}

TEST_F(ConfigReaderTest, GetLineHandsOutTheStoredRow) {
    WriteResource(kPath, "a\tb\tc\n");
    ConfigReader reader;
    ASSERT_TRUE(reader.ReadConfig(kPath));
    std::shared_ptr<ConfigReader::Row> row = reader.GetLine(0);
    // Both calls return the same pointer, so the row is shared and not copied; the edits below
    // therefore show through GetCell, the added fourth cell included.
    EXPECT_EQ(row, reader.GetLine(0));
    (*row)[1] = "changed";
    row->push_back("added");
    EXPECT_EQ(reader.GetCell(0, 1), "changed");
    EXPECT_EQ(reader.GetCell(0, 3), "added");
    // A new read stores new rows; the old one stays with whoever holds it.
    ASSERT_TRUE(reader.ReadConfig(kPath));
    // The stored text was not touched by the edits, so reading again gives "b", while the held row
    // keeps "changed" through its shared ownership.
    EXPECT_EQ(reader.GetCell(0, 1), "b");
    EXPECT_EQ((*row)[1], "changed");
}

// A reader that reads again writes into the blocks of its last read: every read answers its own
// table, longer or shorter than the one before, and a GetLine array handed out before stays as it was.
TEST_F(ConfigReaderTest, ReadingAgainAnswersTheNewTable) {
    struct Table {
        std::string text;
        Rows rows;
        std::vector<std::string> warnings;
    };
    Table longTable;
    for (int r = 0; r < 300; ++r) {
        // Every line ends in a tab before its CR LF, which gives an empty third cell. Row 8, for
        // instance, is "8", "猫咪1" and "".
        longTable.text += std::to_string(r) + "\t猫咪" + std::to_string(r % 7) + "\t\r\n";
        longTable.rows.push_back({std::to_string(r), "猫咪" + std::to_string(r % 7), ""});
    }
    // The long table comes first and again after two short ones, so the reader has to shrink and
    // grow. Rows left over from a longer read would show up in the comparisons.
    const std::vector<Table> tables = {
        longTable, {"a\tb\n", {{"a", "b"}}, {}}, {"\n\r\nx\n", {{"x"}}, {emptyLine(1), emptyLine(2)}}, longTable, {"天", {{"天"}}, {}}};
    for (platform::PlatformKind kind : {platform::PlatformKind::Other, platform::PlatformKind::Android}) {
        platform::Device::SetPlatformKind(kind);
        // One reader serves all tables of a kind; creating it inside the loop would leave nothing
        // of an earlier read to reuse.
        ConfigReader reader;
        std::shared_ptr<ConfigReader::Row> handedOut;
        for (size_t t = 0; t < tables.size(); ++t) {
            SCOPED_TRACE(testing::Message() << "table " << t << " on " << platform::PlatformKindName(kind));
            platform::Resources::UnloadAll();
            WriteResource(kPath, tables[t].text);
            log.clear();
            ASSERT_TRUE(reader.ReadConfig(kPath));
            EXPECT_EQ(Warnings(), tables[t].warnings);
            EXPECT_EQ(cellsOf(reader, tables[t].rows), tables[t].rows);
            EXPECT_EQ(rowsOf(reader), tables[t].rows);
            if (handedOut) {
                // The row was taken from the previous table and is checked after the new read,
                // when reused storage could have overwritten it.
                EXPECT_EQ(*handedOut, tables[t - 1].rows[0]);
            }
            handedOut = reader.GetLine(0);
        }
    }
}

// A table of several megabytes is cut in parts side by side where the machine has the processors
// for it; it answers as a small one does, the empty lines numbered across the whole table.
TEST_F(ConfigReaderTest, ALargeTableAnswersAsASmallOne) {
    std::string text;
    Rows rows;
    std::vector<std::string> warnings;
    int line = 0;
    // The text grows to at least 10 MiB, since a small one might be cut in a single pass.
    while (text.size() < (size_t(10) << 20)) {
        ++line;
        // Empty lines fall at 4999, 9998 and so on. The odd numbers end in CR LF and the even ones
        // in a bare line feed, so both forms of an empty line occur, and the warnings must carry
        // numbers that run on over the whole table.
        if (line % 4999 == 0) {
            text += line % 2 == 0 ? "\n" : "\r\n";
            warnings.push_back(emptyLine(line));
            continue;
        }
        // The fourth cell is 0 to 89 bytes long, so line and cell edges fall at shifting
        // distances. The fifth is empty and makes each row end in a tab.
        rows.push_back({std::to_string(line), "猫咪" + std::to_string(line % 13), "[1,2]", std::string(line % 90, 'x'), ""});
        for (size_t c = 0; c < rows.back().size(); ++c) text += (c > 0 ? "\t" : "") + rows.back()[c];
        text += "\r\n";
    }
    for (platform::PlatformKind kind : {platform::PlatformKind::Other, platform::PlatformKind::Android}) {
        SCOPED_TRACE(std::string(platform::PlatformKindName(kind)));
        platform::Device::SetPlatformKind(kind);
        platform::Resources::UnloadAll();
        WriteResource(kPath, text);
        log.clear();
        ConfigReader reader;
        ASSERT_TRUE(reader.ReadConfig(kPath));
        EXPECT_EQ(Warnings(), warnings);
        ASSERT_EQ(reader.LineCount(), static_cast<int32_t>(rows.size()));
        // Every 101st row is compared to keep the run short. The last row may fall between these
        // steps, so it is checked separately below.
        for (size_t r = 0; r < rows.size(); r += 101) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(*reader.GetLine(static_cast<int32_t>(r)), rows[r]);
        }
        EXPECT_EQ(*reader.GetLine(reader.LineCount() - 1), rows.back());
    }
}

TEST_F(ConfigReaderTest, EditorReadsTheProjectFolder) {
    WriteProjectFile(kPath, "x\ty\r\n");
    ConfigReader reader;
    // The platform kind is still Other here: ReadConfig_Editor goes to the project folder whatever
    // the kind, and choosing between the two reads is left to the caller.
    ASSERT_TRUE(reader.ReadConfig_Editor(kPath));
    EXPECT_EQ(rowsOf(reader), (Rows{{"x", "y"}}));

    // The development switch reads the scrambled form devices read.
    RunSettings::SetUseEditorResDecodeTest(true);
    WriteProjectFile("Assets/Scrambled.txt", Encoder().EncodeTxt("s\tt\n"));
    ASSERT_TRUE(reader.ReadConfig_Editor("Assets/Scrambled.txt"));
    EXPECT_EQ(rowsOf(reader), (Rows{{"s", "t"}}));
    // Switched off again because the project file written next is plain.
    RunSettings::SetUseEditorResDecodeTest(false);

    log.clear();
    WriteProjectFile("Assets/Empty.txt", "");
    // An empty project file answers false with a warning, as an empty packaged one does; a missing
    // project file throws instead.
    EXPECT_FALSE(reader.ReadConfig_Editor("Assets/Empty.txt"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"配置表读取 内容为空：Assets/Empty.txt"});
}

TEST_F(ConfigReaderTest, EditorReadFailuresThrowAndLeaveNoRows) {
    WriteProjectFile(kPath, "x\n");
    // This file really exists one level above the project folder, so the paths that climb to it
    // fail for leaving the project and not because nothing is there.
    WriteFile(root / "outside.txt", "secret\n");
    ConfigReader reader;
    for (const char* path : {"Assets/Missing.txt", "../outside.txt", "Assets/../../outside.txt", "/etc/passwd", ""}) {
        // Each round starts from a successful read, so a LineCount of 0 after the throw shows that
        // the failed read dropped the rows.
        ASSERT_TRUE(reader.ReadConfig_Editor(kPath));
        EXPECT_THROW(reader.ReadConfig_Editor(path), std::runtime_error) << path;
        EXPECT_EQ(reader.LineCount(), 0) << path;
        EXPECT_EQ(reader.configPath, path);
    }
    // A link out of the project is outside too.
    fs::create_directory_symlink(root, root / "project" / "Assets" / "up");
    EXPECT_THROW(reader.ReadConfig_Editor("Assets/up/outside.txt"), std::runtime_error);
    // Without a project folder the editor path answers as a missing file does.
    platform::DataDirs::SetProjectPath({});
    EXPECT_THROW(reader.ReadConfig_Editor(kPath), std::runtime_error);
}

// The splitters are static and work on the cell text alone, so this test needs neither the fixture
// nor a World.
TEST(ConfigReaderParsers, SplitCompoundCells) {
    using Flat = std::vector<std::string>;
    // Splits at commas only and drops the double quotes. Empty parts are kept, so "" gives one
    // empty string and a comma at the end adds one.
    const std::vector<std::pair<std::string, Flat>> one = {
        {"1,2,3", {"1", "2", "3"}}, {"", {""}}, {"\"a\",b,", {"a", "b", ""}}, {"x;y", {"x;y"}}};
    for (const auto& [cell, expected] : one) EXPECT_EQ(ConfigReader::GetCellInfoCombine1(cell), expected) << cell;
    // The same rules with the semicolon as separator; a comma is ordinary text here.
    const std::vector<std::pair<std::string, Flat>> five = {
        {"1;2;3", {"1", "2", "3"}}, {"", {""}}, {"\"1\";;2", {"1", "", "2"}}, {"a,b", {"a,b"}}};
    for (const auto& [cell, expected] : five) EXPECT_EQ(ConfigReader::GetCellInfoCombine5(cell), expected) << cell;

    // Semicolons separate groups and commas the cells in them. Empty groups vanish, so ";;a" gives
    // one group and "" none, but empty cells inside a group stay: "1,,2" has three. Quotes go
    // before the check for emptiness, so a cell of two quotes gives no group.
    const std::vector<std::pair<std::string, Rows>> two = {
        {"1,2;3,4;", {{"1", "2"}, {"3", "4"}}}, {"", {}}, {"\"1,,2\"", {{"1", "", "2"}}}, {";;a", {{"a"}}}, {"\"\"", {}}};
    for (const auto& [cell, expected] : two) EXPECT_EQ(ConfigReader::GetCellInfoCombine2(cell), expected) << cell;
    // Each group ends at its closing bracket, so a comma between two groups belongs to the second:
    // "[1,2],[3,4]" gives it a leading empty cell. Brackets are not required, as "1,2" shows, and
    // "[]" gives no group.
    const std::vector<std::pair<std::string, Rows>> three = {{"[1,2][3,4]", {{"1", "2"}, {"3", "4"}}},
                                                             {"", {}},
                                                             {"[1,2],[3,4]", {{"1", "2"}, {"", "3", "4"}}},
                                                             {"[\"a\",b]", {{"a", "b"}}},
                                                             {"[]", {}},
                                                             {"1,2", {{"1", "2"}}}};
    for (const auto& [cell, expected] : three) EXPECT_EQ(ConfigReader::GetCellInfoCombine3(cell), expected) << cell;
    // The same form with round brackets and semicolons: a semicolon between groups again adds a
    // leading empty cell, and "(1,2)" stays one cell because commas do not separate here.
    const std::vector<std::pair<std::string, Rows>> four = {{"(1;2)(3;4)", {{"1", "2"}, {"3", "4"}}},
                                                            {"", {}},
                                                            {"(1;2);(3;4)", {{"1", "2"}, {"", "3", "4"}}},
                                                            {"(\"a\";)", {{"a", ""}}},
                                                            {"(1,2)", {{"1,2"}}}};
    for (const auto& [cell, expected] : four) EXPECT_EQ(ConfigReader::GetCellInfoCombine4(cell), expected) << cell;
}

}  // namespace
}  // namespace tavimoor::testing_config
