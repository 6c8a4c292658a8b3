#pragma once
// Files named relative to the writable data directory: "<writable>/<fileName>", joined as plain text.
#include <string>
#include <string_view>

namespace tavimoor {

class FileHelper {
public:
    // Text is written as UTF-8 without a byte-order mark; bytes as they are. Both create or replace.
    static void WriteFile(const std::string& fileName, std::string_view fileS);
    static std::string ReadFile(const std::string& fileName);
    // False, and nothing done, when there is no such file.
    static bool DeleteFile(const std::string& fileName);
    static bool HasFile(const std::string& fileName);

    static std::string FullPath(const std::string& fileName);
};

}  // namespace tavimoor
