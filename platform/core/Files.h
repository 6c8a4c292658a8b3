#pragma once
// Whole files read in one go: the buffer is sized from the file once, not grown as it fills.
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// The bytes of `file`. On failure, `ec` says why (the reason the system gave) and the answer is
// empty. A file that grows while it is read is read to its end.
std::string ReadWholeFile(const std::filesystem::path& file, std::error_code& ec);

}  // namespace platform
