#pragma once
// A 128-bit content hash. Its text form is 32 lowercase hexadecimal digits, byte 0 first; the
// content build step writes the same form, so a hash read from a manifest round-trips exactly.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Hash128 {
    std::array<uint8_t, 16> bytes{};

    std::string ToString() const;
    // Nothing unless the text is exactly 32 hexadecimal digits (either letter case).
    static std::optional<Hash128> Parse(std::string_view text);
    bool isValid() const;  // not all zero
    friend bool operator==(const Hash128&, const Hash128&) = default;
};

}  // namespace platform
