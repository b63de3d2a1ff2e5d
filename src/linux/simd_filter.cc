#include "linux/simd_filter.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// glibc's header is C, and its _Bool is C++'s bool (GCC takes _Bool in C++, clang does not).
#define _Bool bool  // NOLINT(bugprone-reserved-identifier)
#include <sys/platform/x86.h>
#undef _Bool
#endif
#endif

#include "core/line_ends.h"

namespace tovrime {
namespace {

#if defined(__x86_64__)

struct Avx2Probe {
  __m256i ctrlZ;
  __m256i v;
  __m256i d;
  __m256i vendorDigit;
  __m256i deviceDigit;
};

// The candidate bytes among the 32 positions from p, as 0xFF in their lanes.
__attribute__((target("avx2"))) inline __m256i candidatesAvx2(const char* p, const Avx2Probe& k) {
  const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i c5 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 5));
  const __m256i c9 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 9));
  const __m256i device =
      _mm256_and_si256(_mm256_cmpeq_epi8(c0, k.d), _mm256_cmpeq_epi8(c9, k.deviceDigit));
  const __m256i entry = _mm256_and_si256(_mm256_cmpeq_epi8(c5, k.vendorDigit),
                                         _mm256_or_si256(_mm256_cmpeq_epi8(c0, k.v), device));
  return _mm256_or_si256(entry, _mm256_cmpeq_epi8(c0, k.ctrlZ));
}

// 64 positions a step, tested once: candidates are rare, so the step's one branch is nearly
// always not taken. The overread lets the loads at +32, +5 and +9 run past `to`.
__attribute__((target("avx2"))) std::size_t findAvx2(const char* data, std::size_t from,
                                                     std::size_t to, CandidateKeys k) {
  const Avx2Probe probe{_mm256_set1_epi8(kCtrlZ), _mm256_set1_epi8('v'), _mm256_set1_epi8('d'),
                        _mm256_set1_epi8(k.vendorDigit), _mm256_set1_epi8(k.deviceDigit)};
  for (std::size_t i = from; i < to; i += 64) {
    const __m256i low = candidatesAvx2(data + i, probe);
    const __m256i high = candidatesAvx2(data + i + 32, probe);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any) == 0) {
      const std::uint64_t mask =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      return at < to ? at : to;
    }
  }
  return to;
}

// AVX2 in the processor and its YMM registers saved by the kernel. glibc has asked the
// processor already, at start-up: its answer costs no CPUID, and in a virtual machine each CPUID
// is a trip to the hypervisor (the compiler's own check runs a dozen at every start).
bool processorHasAvx2() {
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 7) {
    return false;
  }
  __cpuid(1, eax, ebx, ecx, edx);
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) {
    return false;
  }
  unsigned xcr0 = 0;
  unsigned xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 0x6) != 0x6) {  // SSE and AVX state
    return false;
  }
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
#endif
}

#endif

}  // namespace

std::span<const FilterPath> availableFilterPaths() {
#if defined(__x86_64__)
  static constexpr FilterPath kWithAvx2[] = {FilterPath::kScalar, FilterPath::kWords,
                                             FilterPath::kSse2, FilterPath::kAvx2};
  return {kWithAvx2, processorHasAvx2() ? 4U : 3U};
#elif defined(__ARM_NEON)
  static constexpr FilterPath kWithNeon[] = {FilterPath::kScalar, FilterPath::kWords,
                                             FilterPath::kNeon};
  return kWithNeon;
#else
  static constexpr FilterPath kCore[] = {FilterPath::kScalar, FilterPath::kWords};
  return kCore;
#endif
}

CandidateFinder candidateFinder(FilterPath path) {
  switch (path) {
#if defined(__x86_64__)
    case FilterPath::kAvx2:
      return findAvx2;
#endif
#if defined(__SSE2__) || defined(__ARM_NEON)
    case FilterPath::kSse2:
    case FilterPath::kNeon:
      return findEntryCandidateVectors;
#endif
    case FilterPath::kWords:
      return findEntryCandidateWords;
    default:
      return findEntryCandidateScalar;
  }
}

CandidateFinder fastestCandidateFinder() {
  return candidateFinder(availableFilterPaths().back());
}

}  // namespace tovrime
