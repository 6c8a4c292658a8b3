/*
 * Converts byte strings to spaced hex and back, so tests can write and compare wire data as text.
 * Both directions use three characters a byte: two digits and a separator.
 */
#pragma once
#include <cstdio>
#include <string>

namespace tavimoor::proto::test {

// "08 03 10 96 01": upper-case bytes separated by spaces.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast, bytes from 80 up could be sign-extended and print as eight digits.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

inline std::string Bytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 3) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace tavimoor::proto::test
