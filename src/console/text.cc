/*
 * Turns 16-bit values into text, as bare hexadecimal or as signed decimal items.
 */
#include "console/text.h"

#include <cstdlib>

namespace tovrime {

std::string hexText(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  int shift = 12;
  // Stops at shift 0, so that 0 still gives "0"; 0E11h starts at shift 8.
  while (shift > 0 && (value >> shift) == 0) {
    shift -= 4;
  }
  for (; shift >= 0; shift -= 4) {
    text += kDigits[(value >> shift) & 0xF];
  }
  return text;
}

std::string numberText(std::int16_t value) {
  // Widen before negating: -32768 has no 16-bit absolute value.
  const int wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(std::abs(wide));
  text += ' ';
  return text;
}

}  // namespace tovrime
