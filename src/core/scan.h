// The database scan: the last vendor and device entries whose keys match give the names.
#pragma once

#include <string_view>

#include "core/break_flag.h"
#include "core/database.h"
#include "core/entry_filter.h"
#include "core/error_numbers.h"
#include "core/keys.h"
#include "core/text_store.h"

namespace tovrime {

// The names found, in the scan's stores; empty until a matching entry is read.
struct NameLookup {
  const TextStore* vendorName = nullptr;
  const TextStore* deviceName = nullptr;
};

struct ScanOutcome {
  NameLookup names;
  bool failed = false;  // the scan ended the run: the names are not to be shown
  FileError error;      // with `failed`: the report's numbers
  DatabaseFailure failure = DatabaseFailure::kOpen;  // with `failed`: which operation
  bool interrupted = false;                          // a break request stopped the reading early
};

// Trailing blanks, then trailing "0"s, then trailing "1"s go, in that order, once each.
std::string_view normalizeLine(std::string_view line);

// Reads an opened database to the end of its data, block by block, and keeps the last matching
// names. Memory: the buffers handed over, whatever the size of the file.
ScanOutcome scanOpened(Database& database, const ScanBuffers& buffers, const VendorKey& vendor,
                       const DeviceKey& device, const BreakFlag& breakFlag,
                       CandidateFinder find = findEntryCandidateScalar);

// Opens the database, scans it and closes it again. An open or read that a signal interrupts
// is repeated unless a break is pending; then the scan stops with no names.
ScanOutcome scanDatabase(Database& database, ScanMemory& memory, const VendorKey& vendor,
                         const DeviceKey& device, const BreakFlag& breakFlag,
                         CandidateFinder find = findEntryCandidateScalar);

}  // namespace tovrime
