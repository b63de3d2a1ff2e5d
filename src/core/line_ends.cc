#include "core/line_ends.h"

#include "core/bytes_in_word.h"

namespace tovrime {

std::size_t findLineEnd(std::string_view data, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i + sizeof(Word) <= to; i += sizeof(Word)) {
    const Word w = loadWord(data.data() + i);
    const Word hits = zeroBytes(w ^ everyByte(kCr)) | zeroBytes(w ^ everyByte(kLf)) |
                      zeroBytes(w ^ everyByte(kCtrlZ));
    if (hits != 0) {
      return i + firstMarked(hits);
    }
  }
  for (; i < to; ++i) {
    const char c = data[i];
    if (c == kCr || c == kLf || c == kCtrlZ) {
      return i;
    }
  }
  return to;
}

std::size_t findLastLineEnd(std::string_view data, std::size_t from, std::size_t to) {
  // Lines are short: the last end is a few dozen bytes back, where any search finds it at once.
  for (std::size_t i = to; i > from; --i) {
    const char c = data[i - 1];
    if (c == kCr || c == kLf) {
      return i - 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace tovrime
