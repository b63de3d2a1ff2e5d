#include "namedb/line_ends.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tovrime {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit set in each byte of x that is zero; exact up to the first zero byte.
constexpr std::uint64_t zeroBytes(std::uint64_t x) {
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace

std::size_t findLineEnd(std::string_view data, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i + 8 <= to; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, data.data() + i, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
      w = __builtin_bswap64(w);  // the first byte in memory becomes the lowest
    }
    const std::uint64_t hits = zeroBytes(w ^ (kOnes * kCr)) | zeroBytes(w ^ (kOnes * kLf)) |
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
  if (to <= from) {
    return std::string_view::npos;
  }
  const char* start = data.data() + from;
  const auto* lf = static_cast<const char*>(::memrchr(start, kLf, to - from));
  // Only bytes after the last LF can hold a later CR.
  const char* crFrom = lf != nullptr ? lf + 1 : start;
  const auto* cr = static_cast<const char*>(
      ::memrchr(crFrom, kCr, static_cast<std::size_t>(data.data() + to - crFrom)));
  const char* last = cr != nullptr ? cr : lf;
  return last != nullptr ? static_cast<std::size_t>(last - data.data()) : std::string_view::npos;
}

}  // namespace tovrime
