/*
 * Picks the key digits the candidate filters compare, and supplies the byte-wise search and this
 * build's choice of filter.
 */
#include "core/entry_filter.h"

namespace tovrime {

CandidateKeys candidateKeysOf(const VendorKey& vendor, const DeviceKey& device) {
  // Keys "v 1af4" and "d 1af41041" give '4' and '1'.
  return {vendor.bytes[5], device.bytes[9]};
}

std::size_t findEntryCandidateScalar(const char* data, std::size_t from, std::size_t to,
                                     CandidateKeys keys) {
  for (std::size_t i = from; i < to; ++i) {
    if (isEntryCandidate(data + i, keys)) {
      return i;
    }
  }
  return to;
}

CandidateFinder fastestBuiltInFinder() {
#if defined(__SSE2__) || defined(__ARM_NEON)
  return findEntryCandidateVectors;
#else
  return findEntryCandidateWords;
#endif
}

}  // namespace tovrime
