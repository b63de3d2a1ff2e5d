// The entry filter on the processor's 16-byte vectors, where the build may use them without
// asking the processor: SSE2 on every x86-64, NEON on every AArch64. GCC's vector types, not the
// intrinsics' headers, which reach into the C library.
#include "core/entry_filter.h"

#if defined(__SSE2__) || defined(__ARM_NEON)

#include <bit>
#include <cstdint>

#include "core/line_ends.h"

namespace tovrime {
namespace {

using Bytes = signed char __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));

// A load from any address. Firmware may run with the MMU off, where an unaligned load faults, and
// under -mstrict-align GCC would build the vector a byte at a time, intrinsic or not: there,
// NEON's byte-lane load, which needs no alignment. A hosted program's user space allows any.
[[gnu::always_inline]] inline Bytes load(const char* p) {
  Bytes b;
#if defined(__ARM_NEON) && __STDC_HOSTED__ == 0
  __asm__("ld1 {%0.16b}, [%1]" : "=w"(b) : "r"(p), "m"(*reinterpret_cast<const char(*)[16]>(p)));
#else
  // The builtin even where -ffreestanding turns memcpy into a call: one unaligned load.
  __builtin_memcpy(&b, p, sizeof b);
#endif
  return b;
}

Bytes everyLane(char c) {
  return Bytes{} + static_cast<signed char>(c);
}

struct Probe {
  Bytes ctrlZ;
  Bytes v;
  Bytes d;
  Bytes vendorDigit;
  Bytes deviceDigit;
};

// The candidates among the 16 positions from p, as all ones in their lanes.
[[gnu::always_inline]] inline Bytes candidates(const char* p, const Probe& k) {
  const Bytes here = load(p);
  const Bytes vendorAt5 = load(p + 5) == k.vendorDigit;
  const Bytes device = (here == k.d) & (load(p + 9) == k.deviceDigit);
  return (vendorAt5 & ((here == k.v) | device)) | (here == k.ctrlZ);
}

// The offset of the first lane set in a non-zero mark.
std::size_t firstLane(Bytes marks) {
#if defined(__SSE2__)
  using Chars = char __attribute__((vector_size(16)));
  return static_cast<std::size_t>(
      std::countr_zero(static_cast<unsigned>(__builtin_ia32_pmovmskb128(Chars(marks)))));
#else
  const auto halves = Halves(marks);
  return halves[0] != 0 ? static_cast<std::size_t>(std::countr_zero(halves[0])) / 8
                        : 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
#endif
}

bool anyLane(Bytes marks) {
#if defined(__SSE2__)
  using Chars = char __attribute__((vector_size(16)));
  return __builtin_ia32_pmovmskb128(Chars(marks)) != 0;
#else
  const auto halves = Halves(marks);
  return (halves[0] | halves[1]) != 0;
#endif
}

}  // namespace

// 64 positions a step, tested once: candidates are rare, so the step's one branch is nearly
// always not taken, and an emulator's cost a step counts for little. The overread lets the loads
// at +48, +5 and +9 run past `to`.
std::size_t findEntryCandidateVectors(const char* data, std::size_t from, std::size_t to,
                                      CandidateKeys keys) {
  const Probe probe{everyLane(kCtrlZ), everyLane('v'), everyLane('d'), everyLane(keys.vendorDigit),
                    everyLane(keys.deviceDigit)};
  constexpr std::size_t kLanes = sizeof(Bytes);
  for (std::size_t i = from; i < to; i += 4 * kLanes) {
    const char* p = data + i;
    const Bytes a = candidates(p, probe);
    const Bytes b = candidates(p + kLanes, probe);
    const Bytes c = candidates(p + 2 * kLanes, probe);
    const Bytes d = candidates(p + 3 * kLanes, probe);
    if (anyLane((a | b) | (c | d))) {
      std::size_t at = i;
      for (const Bytes& marks : {a, b, c, d}) {
        if (anyLane(marks)) {
          at += firstLane(marks);
          break;
        }
        at += kLanes;
      }
      return at < to ? at : to;
    }
  }
  return to;
}

}  // namespace tovrime

#endif
