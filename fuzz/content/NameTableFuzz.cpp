// The bundle loader's name tables on arbitrary text: a table or NameTableFormatError, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/NameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tavimoor::NameTable table = tavimoor::ParseNameTable(text, "fuzz");
        for (const auto& [key, value] : table)
            if (key.find_first_of("\t\r\n") != std::string::npos || value.find_first_of("\t\r\n") != std::string::npos)
                std::abort();
    } catch (const tavimoor::NameTableFormatError&) {
    }
    return 0;
}
