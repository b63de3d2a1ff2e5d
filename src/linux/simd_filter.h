// The entry filters this processor can run: the core's, and AVX2 where the processor has it.
#pragma once

#include <span>

#include "core/entry_filter.h"

namespace tovrime {

// The same search done one byte at a time, a machine word at a time, with SSE2 or NEON (the
// core's 16-byte vectors), or with AVX2.
enum class FilterPath { kScalar, kWords, kSse2, kNeon, kAvx2 };
// The paths this processor can run, the fastest last.
std::span<const FilterPath> availableFilterPaths();
CandidateFinder candidateFinder(FilterPath path);
// The fastest of them, which the report's scan uses.
CandidateFinder fastestCandidateFinder();

}  // namespace tovrime
