// A fast pass over a block for the bytes the scan must look at: Ctrl-Z, and the places where
// a vendor or device entry of the adapter's keys may begin.
#pragma once

#include <cstddef>
#include <span>

#include "namedb/keys.h"

namespace tovrime {

// Reads this many bytes past the end it is given: the block buffer must have them.
inline constexpr std::size_t kEntryFilterOverread = 128;

// The first position p in [from, to) holding Ctrl-Z, or 'v' with the vendor key's last digit
// 5 bytes on, or 'd' with the same digit 5 bytes on and the device key's last digit 9 on;
// `to` when there is none. A position found may still be no entry: the caller checks.
std::size_t findEntryCandidate(const char* data, std::size_t from, std::size_t to,
                               const VendorKey& vendor, const DeviceKey& device);

// The same search done one byte at a time, or 16 or 32 bytes at a time; the fastest one this
// processor has is the one used above.
enum class FilterPath { kScalar, kSse2, kAvx2 };
std::span<const FilterPath> availableFilterPaths();
std::size_t findEntryCandidate(FilterPath path, const char* data, std::size_t from, std::size_t to,
                               const VendorKey& vendor, const DeviceKey& device);

}  // namespace tovrime
