#pragma once
// Whole files read in one go: the buffer is sized from the file once, not grown as it fills.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The bytes of `file`. On failure, `ec` says why (the reason the system gave) and the answer is
// empty. A file that grows while it is read is read to its end.
std::string ReadWholeFile(const std::filesystem::path& file, std::error_code& ec);

// Writes `bytes` to the file `relative` ('/'-separated, checked by the caller to stay inside)
// under the folder `root`, through folder handles: each folder on the way is opened from the one
// before it without following a symbolic link, and made when missing, so that a link put
// anywhere below root, before or while this runs, makes the write fail instead of leading
// elsewhere. The bytes go to a temporary file in the last folder, renamed over the name (a link
// of that name is replaced, not followed). False on failure, with `ec` saying why.
bool WriteFileBeneath(const std::filesystem::path& root, const std::string& relative, std::string_view bytes,
                      std::error_code& ec);

}  // namespace platform
