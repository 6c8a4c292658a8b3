#pragma once
// Reads one tab-separated table into rows of cells and answers lookups by row and cell index, plus
// the five parsers for the compound values a single cell may hold.
//
// Table format: the whole text, every CR removed, cut at LF into lines and each line at tab into
// cells. Empty pieces are kept as empty cells, nothing is quoted, escaped or trimmed; a line of
// length zero is not stored, a line of blanks is a row of blank cells.
//
// The rows are kept in the text itself: the reader stores the text once and the offset of every
// cell (table::CopyAndCutText, or table::CutText when the stored text can be used as it is), the
// CRs outside every cell, so a read costs one pass and one small integer per cell, and GetCell is a
// lookup of two offsets. A reader that reads again writes into the blocks of its last read.
// A row becomes an array of strings only when GetLine hands it out; from then on that array is the
// stored row (a change made through it is what GetCell answers).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/TableText.h"

namespace platform {
class TextAsset;
}

namespace tavimoor {

class ConfigReader {
public:
    // A row as GetLine hands it out.
    using Row = std::vector<std::string>;

    // Path of the table last read; set at the start of every read, kept by Clear, named in every
    // warning.
    std::string configPath;

    // The table at a project path, from the packaged resources or a bundle (unscrambled on the
    // platforms that store texts scrambled). False, with a warning, when it is missing or empty.
    bool ReadConfig(const std::string& path);
    // The table at a path inside the authoring project's folder (platform::DataDirs::projectPath).
    // False, with a warning, when it is empty. A missing file, a run without a project folder and a
    // path that would leave the folder throw std::runtime_error.
    bool ReadConfig_Editor(const std::string& path);

    int32_t LineCount() const;
    // The stored row; nullptr, with a warning, when lineIdx >= LineCount. Throws std::out_of_range
    // for a negative index.
    std::shared_ptr<Row> GetLine(int32_t lineIdx);
    // The cell's text; empty, with a warning, when either index is too large (only the row warning
    // when the row is missing). Throws std::out_of_range for a negative index. The view is valid
    // until the next read, Clear, or change of the row through GetLine's array.
    std::string_view GetCell(int32_t lineIdx, int32_t cellIdx);

    // Remove '"', split at ','. The empty text gives one empty text.
    static std::vector<std::string> GetCellInfoCombine1(std::string_view s);
    // Remove '"', split at ';', split every non-empty group at ','.
    static std::vector<std::vector<std::string>> GetCellInfoCombine2(std::string_view s);
    // "[1,2][3,4]": remove '[' and '"', split at ']', split every non-empty group at ','.
    static std::vector<std::vector<std::string>> GetCellInfoCombine3(std::string_view s);
    // "(1;2)(3;4)": remove '(' and '"', split at ')', split every non-empty group at ';'.
    static std::vector<std::vector<std::string>> GetCellInfoCombine4(std::string_view s);
    // Remove '"', split at ';'. The empty text gives one empty text.
    static std::vector<std::string> GetCellInfoCombine5(std::string_view s);

    // Drops every row; configPath keeps its value.
    void Clear();

private:
    // lineCells: the rows, in file order, as offsets into `text`.
    struct LineCells {
        // Keeps `text` alive when it is the asset's own text (nothing had to be removed or decoded).
        std::shared_ptr<const platform::TextAsset> asset;
        // Else the file's text as read, or the text made from the stored one (see
        // table::CopyAndCutText for the CRs it may keep).
        std::string fileText;
        table::Buffer<char> madeText;
        std::string_view text;
        // The cells of every row.
        table::Cut cut;
        // Rows handed out by GetLine, by row index; empty until the first GetLine.
        std::vector<std::shared_ptr<Row>> handedOut;
    };
    // The blocks of a read that the next read of the same reader writes into again, instead of
    // having fresh pages mapped and zeroed for a table of the same size.
    struct Blocks {
        table::Buffer<char> text;
        table::Cut cut;
    };

    // Clear, with the blocks of the last read taken out for the next one.
    Blocks startRead(const std::string& path);
    // Cuts the table's text into rows: the asset's text when given, else `text`; unscrambled with
    // `unscramble` first, when there is one. Logs the empty-line warnings.
    void storeRows(std::string&& text, const ResEncoder* unscramble, std::shared_ptr<const platform::TextAsset> asset,
                   Blocks&& blocks);
    // Negative indices are misuse, raised before anything is looked up.
    static void checkNotNegative(int32_t index, const char* what);

    LineCells lineCells;
};

}  // namespace tavimoor
