#include "core/name_report.h"

#include "core/text.h"

namespace tovrime {
namespace {

// Each piece is an item of its own, so a long name may start on a row of its own.
void printNameLine(Console& console, std::string_view label, std::uint16_t id,
                   const TextStore& name) {
  console.printString(label);
  console.printString(hexText(id).view());
  console.printString(" = ");
  console.printStored(name);
  console.endLine();
}

}  // namespace

void printNameReport(Console& console, const AdapterIds& ids, const NameLookup& names) {
  printNameLine(console, "PCI vendor: ", ids.vendorId, *names.vendorName);
  printNameLine(console, "PCI device: ", ids.deviceId, *names.deviceName);
}

}  // namespace tovrime
