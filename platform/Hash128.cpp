#include "platform/Hash128.h"

namespace platform {

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(32, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        s[2 * i] = kDigits[bytes[i] >> 4];
        s[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return s;
}

namespace {

// Digit values, 0x80 for anything that is no hexadecimal digit: a table lookup has no branch to
// mispredict on random digits, which matters for a manifest of many thousand lines.
struct HexTable {
    uint8_t value[256];
    constexpr HexTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = 0x80;
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 6; ++i) {
            value['a' + i] = static_cast<uint8_t>(10 + i);
            value['A' + i] = static_cast<uint8_t>(10 + i);
        }
    }
};
constexpr HexTable kHex;

}  // namespace

std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Hash128 h;
    uint8_t bad = 0;
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t hi = kHex.value[static_cast<unsigned char>(text[2 * i])];
        const uint8_t lo = kHex.value[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= hi | lo;
        h.bytes[i] = static_cast<uint8_t>(hi << 4 | (lo & 0x0F));
    }
    if (bad & 0x80) return std::nullopt;
    return h;
}

bool Hash128::isValid() const {
    for (uint8_t b : bytes)
        if (b != 0) return true;
    return false;
}

}  // namespace platform
