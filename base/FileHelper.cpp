/*
 * Joins names to the writable data directory and passes whole-file reads and writes to Helper,
 * whose exceptions reach the caller; existence checks and deletion use std::filesystem and turn
 * its errors into false.
 */
#include "base/FileHelper.h"

#include <filesystem>

#include "base/Helper.h"
#include "platform/io/DataDirs.h"

namespace tavimoor {

std::string FileHelper::FullPath(const std::string& fileName) {
    return platform::DataDirs::writablePath().string() + "/" + fileName;
}

void FileHelper::WriteFile(const std::string& fileName, std::string_view fileS) {
    Helper::SaveFile(FullPath(fileName), fileS);
}

std::string FileHelper::ReadFile(const std::string& fileName) { return Helper::LoadFile(FullPath(fileName)); }

bool FileHelper::DeleteFile(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path p = FullPath(fileName);
    // Without this test, std::filesystem::remove would also delete an empty directory of that
    // name.
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    return std::filesystem::remove(p, ec);
}

bool FileHelper::HasFile(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::is_regular_file(FullPath(fileName), ec);
}

}  // namespace tavimoor
