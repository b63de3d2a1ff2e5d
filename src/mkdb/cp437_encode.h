// UTF-8 names of pci.ids turned into code page 437 bytes for pci.dbn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrime::mkdb {

struct Encoded {
  std::string bytes;
  std::size_t replaced = 0;  // characters code page 437 lacks, and bytes that are not UTF-8
};

// The code point at the front of `text` (not empty) and its length in bytes; length 0 for bytes
// that are not a well-formed, shortest-form UTF-8 sequence of a scalar value (no surrogate).
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
  bool operator==(const Utf8Char&) const = default;
};
Utf8Char decodeUtf8(std::string_view text);

// Each character becomes its CP437 byte, or "?". Control characters become "?" too: in
// pci.dbn a CR, LF or Ctrl-Z would end the line or the data.
Encoded encodeCp437(std::string_view utf8);

}  // namespace tovrime::mkdb
