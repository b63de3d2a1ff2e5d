#include "namedb/scan.h"

#include "namedb/line_reader.h"

namespace tovrime {
namespace {

std::string_view stripTrailing(std::string_view text, char c) {
  const auto last = text.find_last_not_of(c);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The name of an entry whose key matched: from the byte after the separator on.
void takeName(std::string& name, std::string_view line, std::size_t keyLength) {
  const std::size_t start = keyLength + 1;
  name.assign(line.size() > start ? line.substr(start) : std::string_view());
}

}  // namespace

std::string_view normalizeLine(std::string_view line) {
  return stripTrailing(stripTrailing(stripTrailing(line, ' '), '0'), '1');
}

ScanOutcome scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                       const BreakFlag* breakFlag) {
  const std::string_view vendorKey = vendor.text();
  const std::string_view deviceKey = device.text();
  LineReader reader(source, breakFlag);
  ScanOutcome outcome;
  while (!reader.atEndOfData()) {
    const std::string_view line = reader.readLine();
    if (reader.error() || reader.interrupted()) {
      break;
    }
    // Normalising only shortens a line, so a line that does not start with a key as read
    // cannot start with it normalised: only candidates pay for the trim.
    if (line.starts_with(vendorKey)) {
      const std::string_view entry = normalizeLine(line);
      if (entry.starts_with(vendorKey)) {
        takeName(outcome.names.vendorName, entry, vendorKey.size());
      }
    } else if (line.starts_with(deviceKey)) {
      const std::string_view entry = normalizeLine(line);
      if (entry.starts_with(deviceKey)) {
        takeName(outcome.names.deviceName, entry, deviceKey.size());
      }
    }
  }
  outcome.error = reader.error();
  outcome.interrupted = reader.interrupted();
  return outcome;
}

ScanOutcome scanDatabase(const DatabaseOpener& open, const VendorKey& vendor,
                         const DeviceKey& device, const BreakFlag* breakFlag) {
  const OpenedDatabase db = open();
  if (!db.source) {
    ScanOutcome failed;
    failed.error = FileError{errorNumberForErrno(db.error), kOpenLocation};
    return failed;
  }
  return scanSource(*db.source, vendor, device, breakFlag);
}

}  // namespace tovrime
