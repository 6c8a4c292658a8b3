/*
 * Splits the text in one pass, copying keys and values into a sorted map; the first malformed line
 * throws and the whole table is lost.
 */
#include "content/NameTable.h"

namespace tavimoor {

NameTable ParseNameTable(std::string_view text, std::string_view tableName) {
    NameTable table;
    size_t pos = 0;
    bool header = true;
    size_t lineNumber = 0;
    // Line breaks as a text reader sees them: a break at the very end does not start another line.
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        // CR LF is stepped over as one break; taken as two, it would leave an empty line between,
        // which throws below for want of a tab.
        if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        ++lineNumber;
        if (header) {
            header = false;
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            throw NameTableFormatError(std::string(tableName) + " line " + std::to_string(lineNumber) +
                                       ": expected a key and a value separated by a tab");
        const std::string_view key = line.substr(0, tab);
        std::string_view value = line.substr(tab + 1);
        // With no second tab, find gives npos and substr keeps the rest, which may be empty.
        value = value.substr(0, value.find('\t'));
        if (!table.emplace(std::string(key), std::string(value)).second)
            throw NameTableFormatError(std::string(tableName) + " line " + std::to_string(lineNumber) +
                                       ": repeated key \"" + std::string(key) + "\"");
    }
    return table;
}

}  // namespace tavimoor
