#pragma once
// The name tables of the bundle loader ("Assets/ABNameInfo.txt": asset path -> bundle name,
// "Assets/SpriteAtlasInfo.txt": sprite path or atlas tag + ".spriteatlas" -> atlas path).
// Lines end at LF, CR or CR LF; the first line is a header; every further line holds a key and a
// value separated by a tab (further cells are ignored). A line with one cell or a repeated key
// throws NameTableFormatError.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavimoor {

struct NameTableFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using NameTable = std::map<std::string, std::string, std::less<>>;

NameTable ParseNameTable(std::string_view text, std::string_view tableName);

}  // namespace tavimoor
