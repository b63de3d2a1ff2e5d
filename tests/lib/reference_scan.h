// A plain reading of pci.dbn, byte by byte, as the line rules say it: the yardstick for the
// block scan in the tests and the fuzz targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/keys.h"
#include "test_util.h"

namespace tovrime::test {

struct ReferenceResult {
  Names names;
  bool lineTooLong = false;
  bool operator==(const ReferenceResult&) const = default;
};

inline ReferenceResult referenceScan(std::string_view data, std::string_view vendorKey,
                                     std::string_view deviceKey) {
  ReferenceResult r;
  data = data.substr(0, data.find('\x1A'));  // Ctrl-Z ends the data
  std::size_t i = 0;
  while (i < data.size()) {
    std::string line;
    while (i < data.size() && data[i] != '\r' && data[i] != '\n') {
      line += data[i++];
    }
    if (i < data.size()) {
      i += (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
    }
    if (line.size() > 32750) {
      r.lineTooLong = true;
      return r;
    }
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    while (!line.empty() && line.back() == '0')
      line.pop_back();
    while (!line.empty() && line.back() == '1')
      line.pop_back();
    if (line.substr(0, vendorKey.size()) == vendorKey) {
      r.names.vendorName = line.size() > 7 ? line.substr(7) : "";
    }
    if (line.substr(0, deviceKey.size()) == deviceKey) {
      r.names.deviceName = line.size() > 11 ? line.substr(11) : "";
    }
  }
  return r;
}

}  // namespace tovrime::test
