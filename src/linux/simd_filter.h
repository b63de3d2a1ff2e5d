// The entry filter with the processor's vector instructions: 16 or 32 positions at a time.
#pragma once

#include <span>

#include "core/entry_filter.h"

namespace tovrime {

// The same search done one byte at a time, or with SSE2 or AVX2.
enum class FilterPath { kScalar, kSse2, kAvx2 };
// The paths this processor can run, the fastest last.
std::span<const FilterPath> availableFilterPaths();
CandidateFinder candidateFinder(FilterPath path);
// The fastest of them, which the report's scan uses.
CandidateFinder fastestCandidateFinder();

}  // namespace tovrime
