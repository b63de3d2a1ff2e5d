// Renderings of numbers as the report prints them, in a few bytes of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tovrime {

// A rendering of at most eight bytes: "-32768 " is the longest.
struct ShortText {
  std::array<char, 8> bytes{};
  std::uint8_t size = 0;

  [[nodiscard]] std::string_view view() const { return {bytes.data(), size}; }
  void push(char c) { bytes[size++] = c; }
};

// Uppercase hexadecimal of a 16-bit pattern without leading zeros: 0E11h gives "E11".
ShortText hexText(std::uint16_t value);

// A numeric item: sign position, decimal digits, one trailing blank. 3 gives " 3 ", -1 "-1 ".
ShortText numberText(std::int16_t value);

}  // namespace tovrime
