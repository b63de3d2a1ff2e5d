#include "namedb/name_report.h"

#include "console/text.h"

namespace tovrime {
namespace {

// Each piece is an item of its own, so a long name may start on a row of its own.
void printNameLine(Console& console, std::string_view label, std::uint16_t id,
                   std::string_view name) {
  console.printString(label);
  console.printString(hexText(id));
  console.printString(" = ");
  console.printString(name);
  console.endLine();
}

}  // namespace

void printNameReport(Console& console, const AdapterIds& ids, const NameLookup& names) {
  printNameLine(console, "PCI vendor: ", ids.vendorId, names.vendorName);
  printNameLine(console, "PCI device: ", ids.deviceId, names.deviceName);
}

}  // namespace tovrime
