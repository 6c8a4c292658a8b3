#pragma once
// Checks of the names and texts a source tree holds, for the content build step: what the host
// reads back as lines of a table or as UTF-8 text must be that already.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavimoor::tools {

// Offset of the first byte that is not part of a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing above U+10FFFF); npos when the whole text is well formed.
size_t FirstInvalidUtf8(std::string_view text);

// The name as one printable line: control characters and bytes outside UTF-8 written as \t, \n,
// \r or \xNN, the invisible characters NameProblem refuses as \uNNNN, a backslash as \\.
std::string Printable(std::string_view name);

// Empty when the name may be an asset path; otherwise what is wrong with it: invalid UTF-8, a
// control character (C0, DEL or C1, which would cut or garble a line of the name tables), or an
// invisible character that changes how the rest reads (direction marks, embeddings, overrides
// and isolates, line and paragraph separators, zero-width space, word joiner, byte-order mark).
std::string NameProblem(std::string_view name);

}  // namespace tavimoor::tools
