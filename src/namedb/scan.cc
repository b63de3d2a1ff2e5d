#include "namedb/scan.h"

#include <cerrno>
#include <new>

#include "namedb/block_scanner.h"

namespace tovrime {
namespace {

std::string_view stripTrailing(std::string_view text, char c) {
  const auto last = text.find_last_not_of(c);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

ScanOutcome scanBlocks(ByteSource& source, BlockScanner& scanner, const BreakFlag* breakFlag) {
  ScanOutcome outcome;
  for (;;) {
    if (breakFlag != nullptr && breakFlag->pending()) {
      outcome.interrupted = true;
      return outcome;
    }
    const SourceRead r = source.read(std::span<char>(scanner.block(), kBlockSize));
    if (r.error == EINTR) {
      continue;  // a signal came while the read waited: a break, or nothing to act on
    }
    if (r.error != 0) {
      outcome.error = FileError{errorNumberForErrno(r.error),
                                scanner.insideLine() ? kLineReadLocation : kEndTestLocation};
      return outcome;
    }
    if (r.size == 0) {
      scanner.finish();
      break;
    }
    if (!scanner.scanBlock(r.size)) {
      break;
    }
  }
  if (scanner.lineTooLong()) {
    outcome.error = FileError{kLineTooLong, kLineReadLocation};
    return outcome;
  }
  outcome.names = NameLookup{scanner.vendorName(), scanner.deviceName()};
  return outcome;
}

}  // namespace

std::string_view normalizeLine(std::string_view line) {
  return stripTrailing(stripTrailing(stripTrailing(line, ' '), '0'), '1');
}

ScanOutcome scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                       const BreakFlag* breakFlag) {
  try {
    BlockScanner scanner(vendor, device);
    return scanBlocks(source, scanner, breakFlag);
  } catch (const std::bad_alloc&) {
    ScanOutcome failed;
    failed.error = FileError{kOutOfMemory, kLineReadLocation};
    return failed;
  }
}

ScanOutcome scanDatabase(const DatabaseOpener& open, const VendorKey& vendor,
                         const DeviceKey& device, const BreakFlag* breakFlag) {
  OpenedDatabase db;
  for (;;) {
    if (breakFlag != nullptr && breakFlag->pending()) {
      ScanOutcome stopped;
      stopped.interrupted = true;
      return stopped;
    }
    db = open();
    if (db.error != EINTR) {
      break;
    }
  }
  if (!db.source) {
    ScanOutcome failed;
    failed.error = FileError{errorNumberForErrno(db.error), kOpenLocation};
    return failed;
  }
  return scanSource(*db.source, vendor, device, breakFlag);
}

}  // namespace tovrime
