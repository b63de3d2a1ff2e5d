#include "core/line_ends.h"

#include <bit>
#include <cstdint>

namespace tovrime {
namespace {

// A machine word of bytes: eight on a 64-bit processor, four on a 386, whose compiler has no
// 64-bit count of trailing zeros of its own.
using Word = std::uintptr_t;
constexpr Word kOnes = static_cast<Word>(0x0101010101010101ULL);
constexpr Word kHighs = static_cast<Word>(0x8080808080808080ULL);

// High bit set in each byte of x that is zero; exact up to the first zero byte.
constexpr Word zeroBytes(Word x) {
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace

std::size_t findLineEnd(std::string_view data, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i + sizeof(Word) <= to; i += sizeof(Word)) {
    Word w = 0;
    // The builtin even where -ffreestanding turns memcpy into a call: one load, not a call a word.
    __builtin_memcpy(&w, data.data() + i, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
      // The first byte in memory becomes the lowest.
      if constexpr (sizeof(Word) == 8) {
        w = static_cast<Word>(__builtin_bswap64(w));
      } else {
        w = static_cast<Word>(__builtin_bswap32(static_cast<std::uint32_t>(w)));
      }
    }
    const Word hits = zeroBytes(w ^ (kOnes * kCr)) | zeroBytes(w ^ (kOnes * kLf)) |
                      zeroBytes(w ^ (kOnes * kCtrlZ));
    if (hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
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
