/*
 * Converts UTF-8 to code page 437 one character at a time: encodeCp437 has decodeUtf8 read the
 * front of what is left, looks the code point up and drops the bytes used. Undecodable input costs
 * a "?" and never ends the loop.
 */
#include "mkdb/cp437_encode.h"

#include <cstdint>

#include "core/cp437.h"

namespace tovrime::mkdb {

Utf8Char decodeUtf8(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    return {b0, 1};
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) {
      return {0, 0};
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: C0 AF decodes to 2Fh, below the 80h a two-byte sequence
  // must reach.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {0, 0};
  }
  return {cp, length};
}

Encoded encodeCp437(std::string_view utf8) {
  Encoded out;
  out.bytes.reserve(utf8.size());
  while (!utf8.empty()) {
    auto [cp, length] = decodeUtf8(utf8);
    const auto byte = length > 0 ? cp437ByteOf(cp) : std::nullopt;
    if (byte && *byte >= 0x20 && *byte != 0x7F) {
      out.bytes += static_cast<char>(*byte);
    } else {
      out.bytes += '?';
      ++out.replaced;
    }
    // A bad byte is stepped over alone, so decoding resumes right after it and the loop still
    // advances.
    utf8.remove_prefix(length > 0 ? length : 1);
  }
  return out;
}

}  // namespace tovrime::mkdb
