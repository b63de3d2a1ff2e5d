#include "linux/hex_field.h"

namespace tovrime {

std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits) {
  // One pass: a bus of a thousand functions parses four fields of each name. At most eight
  // digits fit 32 bits.
  if (text.empty() || text.size() > maxDigits || text.size() > 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = hexDigitValue(c);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace tovrime
