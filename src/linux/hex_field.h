// Hexadecimal fields of the names and files Linux uses for PCI functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrime {

// The value of one hexadecimal digit, either case; -1 for any other byte. Inline: a bus of a
// thousand functions asks it a dozen times for each name.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Exactly the hexadecimal digits of `text`, either case, between 1 and `maxDigits` of them.
std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits);

}  // namespace tovrime
