/*
 * Searches for a PCI function by class code, reads its vendor and device IDs, and prints its bus,
 * device and function numbers. The location word from the search feeds both reads and the final
 * zero test, so the search has to come first. A failed step prints a message and ends the run with
 * a failure status, while a break request unwinds to runReport, which turns it into an exit
 * status.
 */
#include "report/main_sequence.h"

#include "report/messages.h"
#include "report/text.h"

namespace tovrime {
namespace {

void printLine(Console& console, std::string_view text) {
  console.printString(text);
  console.endLine();
}

ExitStatus reportFailedSearch(Console& console, std::uint8_t status) {
  printLine(console, messages::kAdapterMissing);
  console.printString(messages::kClassCodeError);
  // Only the not-found status is shown in hex with its text after it; any other status has no text
  // here and goes out as a plain number.
  if (status == kDeviceNotFound) {
    console.printString(hexText(status));
    console.printString(messages::kDeviceNotFound);
  } else {
    console.printNumber(status);
  }
  console.endLine();
  return ExitStatus::kAdapterReportFailed;
}

void printLocation(Console& console, const PciLocation& where) {
  console.endLine();
  printLine(console, messages::kHeading);
  console.endLine();
  console.printString(messages::kBusLabel);
  console.printNumber(static_cast<std::int16_t>(where.bus));
  console.printString(messages::kDeviceLabel);
  console.printNumber(static_cast<std::int16_t>(where.device));
  console.printString(messages::kFunctionLabel);
  console.printNumber(static_cast<std::int16_t>(where.function));
  console.endLine();
  console.endLine();
}

ExitStatus runSteps(Probe& probe, Console& console) {
  console.checkBreak();

  const SearchResult search = probe.findClassCode();
  if (search.carry) {
    return reportFailedSearch(console, search.status);
  }
  const PciLocation where = decodeLocation(search.locationWord);

  const ReadResult vendor = probe.readConfigWord(search.locationWord, kVendorIdOffset);
  if (vendor.carry) {
    printLine(console, messages::kVendorReadError);
    return ExitStatus::kAdapterReportFailed;
  }
  const ReadResult device = probe.readConfigWord(search.locationWord, kDeviceIdOffset);
  if (device.carry) {
    printLine(console, messages::kDeviceReadError);
    return ExitStatus::kAdapterReportFailed;
  }

  // A missing or deaf PCI BIOS leaves all three at 0; only their wrapped sum is tested.
  const auto sum = static_cast<std::uint16_t>(device.word + search.locationWord + vendor.word);
  // For example, location 0018h, vendor 8086h and device 100Eh add up to 90ACh, so the run goes on
  // to the report.
  if (sum == 0) {
    printLine(console, messages::kAdapterMissing);
    return ExitStatus::kAdapterReportFailed;
  }

  printLocation(console, where);
  return ExitStatus::kSuccess;
}

}  // namespace

ExitStatus runReport(Probe& probe, Console& console) {
  try {
    return runSteps(probe, console);
  } catch (const BreakRequested&) {
    return ExitStatus::kInterrupted;
  }
}

}  // namespace tovrime
