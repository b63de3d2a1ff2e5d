// The "has a byte equal to" test over a machine word: eight bytes at once on a 64-bit processor,
// four on a 386 in real mode with its 32-bit registers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tovrime {

// Four bytes on a 386, whose compiler has no 64-bit count of trailing zeros of its own.
using Word = std::uintptr_t;
// Each helper is always inlined: -Os would otherwise make some of them calls, one a word.
inline constexpr Word kOnes = static_cast<Word>(0x0101010101010101ULL);
inline constexpr Word kHighs = static_cast<Word>(0x8080808080808080ULL);

// The byte c in every byte of a word.
[[gnu::always_inline]] constexpr Word everyByte(char c) {
  return kOnes * static_cast<unsigned char>(c);
}

// High bit set in each byte of x that is zero; exact up to the first zero byte, so that the
// lowest bit set marks the first zero byte, and an OR of several marks the first of them all.
[[gnu::always_inline]] constexpr Word zeroBytes(Word x) {
  return (x - kOnes) & ~x & kHighs;
}

// The word at p, its first byte in memory the lowest.
[[gnu::always_inline]] inline Word loadWord(const char* p) {
  Word w = 0;
  // The builtin even where -ffreestanding turns memcpy into a call: one load, not a call a word.
  __builtin_memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof(Word) == 8) {
      w = static_cast<Word>(__builtin_bswap64(w));
    } else {
      w = static_cast<Word>(__builtin_bswap32(static_cast<std::uint32_t>(w)));
    }
  }
  return w;
}

// The offset of the byte that the lowest high bit of a non-zero mark stands for.
[[gnu::always_inline]] inline std::size_t firstMarked(Word marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

}  // namespace tovrime
