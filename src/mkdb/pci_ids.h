// The PCI ID repository's pci.ids: vendor and device lines, read one line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tovrime::mkdb {

struct VendorEntry {
  std::uint16_t vendorId = 0;
  std::string name;  // UTF-8, as pci.ids has it
};

struct DeviceEntry {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::string name;
};

struct Skipped {};  // comments, blank lines, subsystems, the class section

struct Malformed {
  std::string reason;
};

using IdsLine = std::variant<Skipped, VendorEntry, DeviceEntry, Malformed>;

class PciIdsParser {
 public:
  // One line without its line end.
  IdsLine parse(std::string_view line);

 private:
  bool haveVendor_ = false;
  std::uint16_t vendorId_ = 0;
  bool inClasses_ = false;  // "C xx  Name" and its indented lines, to the next vendor
};

}  // namespace tovrime::mkdb
