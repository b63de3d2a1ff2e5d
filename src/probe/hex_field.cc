/*
 * Converts hexadecimal text to a number, refusing signs, prefixes and blanks.
 */
#include "probe/hex_field.h"

#include <algorithm>
#include <charconv>

namespace tovrime {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits ||
      !std::all_of(text.begin(), text.end(), isHexDigit)) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  // The result code can be ignored while maxDigits is at most 8; nine digits could overflow and
  // leave 0.
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

}  // namespace tovrime
