/*
 * Renders numbers digit by digit into small fixed buffers, without allocating.
 */
#include "core/text.h"

namespace tovrime {

ShortText hexText(std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  ShortText text;
  int shift = 12;
  // Stopping at shift 0 leaves zero its one digit, "0"; 0E11h starts at shift 8.
  while (shift > 0 && (value >> shift) == 0) {
    shift -= 4;
  }
  for (; shift >= 0; shift -= 4) {
    text.push(kDigits[(value >> shift) & 0xF]);
  }
  return text;
}

ShortText numberText(std::int16_t value) {
  // Widen before negating: -32768 has no 16-bit absolute value.
  const int wide = value;
  auto magnitude = static_cast<unsigned>(wide < 0 ? -wide : wide);
  std::array<char, 5> digits{};
  std::uint8_t count = 0;
  // Digits come out last first, so 120 is stored as "021" and read backwards below; zero still
  // yields one.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText text;
  text.push(wide < 0 ? '-' : ' ');
  while (count > 0) {
    text.push(digits[--count]);
  }
  text.push(' ');
  return text;
}

}  // namespace tovrime
