// A fast pass over a block for the bytes the scan must look at: Ctrl-Z, and the places where
// a vendor or device entry of the adapter's keys may begin.
#pragma once

#include <cstddef>

#include "core/keys.h"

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

// The search one byte at a time, which any processor runs; a platform may hand the scan a
// faster one that finds the same positions.
std::size_t findEntryCandidateScalar(const char* data, std::size_t from, std::size_t to,
                                     CandidateKeys keys);

}  // namespace tovrime
