// The database scan: the last vendor and device entries whose keys match give the names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/break_flag.h"
#include "namedb/byte_source.h"
#include "namedb/error_numbers.h"
#include "namedb/keys.h"

namespace tovrime {

struct NameLookup {
  std::string vendorName;
  std::string deviceName;

  bool operator==(const NameLookup&) const = default;
};

struct ScanOutcome {
  NameLookup names;
  std::optional<FileError> error;  // the scan failed; the names are not to be shown
  std::string reason;              // with an error: the path that failed and why, in words
  bool interrupted = false;        // a break request stopped the reading early
};

// Trailing blanks, then trailing "0"s, then trailing "1"s go, in that order, once each.
std::string_view normalizeLine(std::string_view line);

// Reads the source to the end of its data, block by block, and keeps the last matching names.
// Memory held: one block, one line and the two names, whatever the size of the source.
ScanOutcome scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                       const BreakFlag* breakFlag = nullptr);

struct OpenedDatabase {
  OpenedDatabase() = default;
  OpenedDatabase(std::unique_ptr<ByteSource> opened, int failure)
      : source(std::move(opened)), error(failure) {}

  std::unique_ptr<ByteSource> source;  // empty when the open failed
  int error = 0;                       // errno of the failed open; EINTR: a signal came
  std::string path = "pci.dbn";        // the file opened, or the one that could not be
  std::string looked;                  // where a database was looked for, when none was found
};
using DatabaseOpener = std::function<OpenedDatabase()>;

// Opens the database, scans it and closes it again. An open or read that a signal interrupts
// is repeated unless a break is pending; then the scan stops with no names.
ScanOutcome scanDatabase(const DatabaseOpener& open, const VendorKey& vendor,
                         const DeviceKey& device, const BreakFlag* breakFlag = nullptr);

}  // namespace tovrime
