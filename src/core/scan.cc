/*
 * Drives a database through the block scanner and returns either names, a numbered failure or an
 * interrupted outcome. The outer function opens, obtains buffers and closes; the inner one reads
 * each block straight into the scanner's own area and has it scanned there. Both check for a break
 * before every attempt, so an interrupted call is retried only when none is pending.
 */
#include "core/scan.h"

#include "core/block_scanner.h"

namespace tovrime {
namespace {

std::string_view stripTrailing(std::string_view text, char c) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == c) {
    --n;
  }
  return {text.data(), n};
}

ScanOutcome failed(DatabaseFailure failure, int errorNumber, int location) {
  ScanOutcome outcome;
  outcome.failed = true;
  outcome.failure = failure;
  outcome.error = FileError{errorNumber, location};
  return outcome;
}

ScanOutcome interrupted() {
  ScanOutcome outcome;
  outcome.interrupted = true;
  return outcome;
}

}  // namespace

// The innermost call runs first: "a10 " shrinks to "a10", "a1", then "a", but "a01" only to "a0",
// since the zeros' turn is over.
std::string_view normalizeLine(std::string_view line) {
  return stripTrailing(stripTrailing(stripTrailing(line, ' '), '0'), '1');
}

ScanOutcome scanOpened(Database& database, const ScanBuffers& buffers, const VendorKey& vendor,
                       const DeviceKey& device, const BreakFlag& breakFlag, CandidateFinder find) {
  BlockScanner scanner(vendor, device, buffers, find);
  for (;;) {
    if (breakFlag.pending()) {
      return interrupted();
    }
    const DatabaseResult r = database.read(scanner.readArea());
    if (r.interrupted) {
      continue;  // a signal came while the read waited: a break, or nothing to act on
    }
    // The location tells whether the read failed within a line or between lines.
    if (r.failed) {
      return failed(DatabaseFailure::kRead, errorNumberForSystemError(r.systemError),
                    scanner.insideLine() ? kLineReadLocation : kEndTestLocation);
    }
    // Size 0 means the end of the data; only this exit calls finish().
    if (r.size == 0) {
      scanner.finish();
      break;
    }
    if (!scanner.scanBlock(r.size)) {
      break;
    }
  }
  // Tested after the loop so that both ways out of it are covered.
  if (scanner.lineTooLong()) {
    return failed(DatabaseFailure::kLineTooLong, kLineTooLong, kLineReadLocation);
  }
  ScanOutcome outcome;
  outcome.names = NameLookup{&scanner.vendorName(), &scanner.deviceName()};
  return outcome;
}

ScanOutcome scanDatabase(Database& database, ScanMemory& memory, const VendorKey& vendor,
                         const DeviceKey& device, const BreakFlag& breakFlag,
                         CandidateFinder find) {
  DatabaseResult opened;
  for (;;) {
    if (breakFlag.pending()) {
      return interrupted();
    }
    opened = database.open();
    if (!opened.interrupted) {
      break;
    }
  }
  if (opened.failed) {
    return failed(DatabaseFailure::kOpen, errorNumberForSystemError(opened.systemError),
                  kOpenLocation);
  }
  const std::optional<ScanBuffers> buffers = memory.obtain();
  ScanOutcome outcome =
      buffers ? scanOpened(database, *buffers, vendor, device, breakFlag, find)
              : failed(DatabaseFailure::kOutOfMemory, kOutOfMemory, kLineReadLocation);
  // Once opened, the database is closed on every outcome, out of memory and break included.
  database.close();
  return outcome;
}

}  // namespace tovrime
