/*
 * Runs a name lookup over a byte source and turns each way it can end into a ScanOutcome: names,
 * an error with its reason, or an interruption. scanDatabase opens the source and passes it to
 * scanSource, which sets up the scanner and guards against failed allocation; scanBlocks then
 * feeds it block by block. The break flag is polled before each open and each read, so a request
 * takes effect between blocks.
 */
#include "namedb/scan.h"

#include <cerrno>
#include <new>

#include "namedb/block_scanner.h"
#include "platform/diagnostics.h"

namespace tovrime {
namespace {

std::string_view stripTrailing(std::string_view text, char c) {
  const auto last = text.find_last_not_of(c);
  // Text made up of nothing but c, or empty text, has no last other character and becomes empty.
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

ScanOutcome failedRead(int errorNumber, int location, int error) {
  ScanOutcome failed;
  failed.error = FileError{errorNumber, location};
  failed.reason = errorText(error);
  return failed;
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
      // Going round again tests the break flag before the read is repeated.
      continue;  // a signal came while the read waited: a break, or nothing to act on
    }
    if (r.error != 0) {
      // The location tells whether the failure struck in the middle of a line or at the test for
      // more data.
      return failedRead(errorNumberForErrno(r.error),
                        scanner.insideLine() ? kLineReadLocation : kEndTestLocation, r.error);
    }
    if (r.size == 0) {
      // The source ran out, so the scanner is told before its results are taken.
      scanner.finish();
      break;
    }
    if (!scanner.scanBlock(r.size)) {
      break;
    }
  }
  // Both ways out of the loop pass this test, so names are never returned along with an overlong
  // line.
  if (scanner.lineTooLong()) {
    outcome.error = FileError{kLineTooLong, kLineReadLocation};
    outcome.reason = "a line is longer than 32750 bytes";
    return outcome;
  }
  outcome.names = NameLookup{scanner.vendorName(), scanner.deviceName()};
  return outcome;
}

}  // namespace

std::string_view normalizeLine(std::string_view line) {
  // "AB100 " becomes "AB100", then "AB1", then "AB". A zero uncovered by the last step stays:
  // "AB01" ends as "AB0".
  return stripTrailing(stripTrailing(stripTrailing(line, ' '), '0'), '1');
}

ScanOutcome scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                       const BreakFlag* breakFlag) {
  try {
    BlockScanner scanner(vendor, device);
    return scanBlocks(source, scanner, breakFlag);
  } catch (const std::bad_alloc&) {
    // No read failed here, so ENOMEM is supplied by hand to give the reason its words.
    return failedRead(kOutOfMemory, kLineReadLocation, ENOMEM);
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
    failed.reason = "cannot open " + db.path + ": " + errorText(db.error);
    if (!db.looked.empty()) {
      failed.reason += " (looked in " + db.looked + ")";
    }
    return failed;
  }
  ScanOutcome scanned = scanSource(*db.source, vendor, device, breakFlag);
  if (scanned.error) {
    // The overlong-line reason already says what is wrong, so the path alone goes before it.
    scanned.reason =
        (scanned.error->errorNumber == kLineTooLong ? db.path + ": "
                                                    : "cannot read " + db.path + ": ") +
        scanned.reason;
  }
  return scanned;
}

}  // namespace tovrime
