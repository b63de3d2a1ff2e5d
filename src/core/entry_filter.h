// A fast pass over a block for the bytes the scan must look at: Ctrl-Z, and the places where
// a vendor or device entry of the adapter's keys may begin.
#pragma once

#include <cstddef>

#include "core/keys.h"
#include "core/line_ends.h"

namespace tovrime {

// A filter reads this many bytes past the end it is given: the block buffer must have them.
inline constexpr std::size_t kEntryFilterOverread = 128;

// Vendor key "v 1af4" and device key "d 1af41041" share the vendor's last digit at offset 5.
struct CandidateKeys {
  char vendorDigit = 0;
  char deviceDigit = 0;
};
CandidateKeys candidateKeysOf(const VendorKey& vendor, const DeviceKey& device);

// The first position p in [from, to) holding Ctrl-Z, or 'v' with the vendor key's last digit
// 5 bytes on, or 'd' with the same digit 5 bytes on and the device key's last digit 9 on;
// `to` when there is none. A position found may still be no entry: the caller checks.
using CandidateFinder = std::size_t (*)(const char* data, std::size_t from, std::size_t to,
                                        CandidateKeys keys);

// Whether the entry filter stops at p: the test each filter makes of a position.
constexpr bool isEntryCandidate(const char* p, CandidateKeys keys) {
  return *p == kCtrlZ ||
         (p[5] == keys.vendorDigit && (*p == 'v' || (*p == 'd' && p[9] == keys.deviceDigit)));
}

// The search one byte at a time, which any processor runs; a platform may hand the scan a
// faster one that finds the same positions.
std::size_t findEntryCandidateScalar(const char* data, std::size_t from, std::size_t to,
                                     CandidateKeys keys);

// The same a machine word at a time: four positions a step on a 386, eight on a 64-bit processor.
std::size_t findEntryCandidateWords(const char* data, std::size_t from, std::size_t to,
                                    CandidateKeys keys);

#if defined(__SSE2__) || defined(__ARM_NEON)
// The same with 16-byte vectors, 64 positions a step: SSE2 or NEON, which this build may use on
// every processor it runs on.
std::size_t findEntryCandidateVectors(const char* data, std::size_t from, std::size_t to,
                                      CandidateKeys keys);
inline constexpr bool kHaveVectorFilter = true;
#else
inline constexpr bool kHaveVectorFilter = false;
#endif

// The fastest of these that every processor this build runs on has: vectors where the build
// has them, words elsewhere (a 386, ia32 UEFI).
CandidateFinder fastestBuiltInFinder();

}  // namespace tovrime
