/*
 * Runs the report from the bus search to the name rows and turns the way it ends into an exit
 * status. The location word found by the search is used again to read the vendor and device words;
 * these make the keys for the database scan, whose names are printed last. A step that fails
 * prints its own message and returns at once, so later steps can count on its results. A break
 * leaves the steps as an exception from the console and becomes a status in the outermost
 * function.
 */
#include "app/main_sequence.h"

#include "app/messages.h"
#include "console/text.h"
#include "namedb/keys.h"
#include "namedb/name_report.h"

namespace tovrime {
namespace {

void printLine(Console& console, std::string_view text) {
  console.printString(text);
  console.endLine();
}

// The status picks the form: device-not-found goes out in hexadecimal with a text behind it,
// another status as a decimal item, so that 5 gives " 5 ".
ExitStatus reportFailedSearch(Console& console, std::uint8_t status) {
  printLine(console, messages::kAdapterMissing);
  console.printString(messages::kClassCodeError);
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

ExitStatus runSteps(Probe& probe, Console& console, const DatabaseOpener& openDatabase,
                    const BreakFlag& breakFlag, Diagnostics& log) {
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
  // The cast keeps the low 16 bits, so words that add up to 10000h, such as 8086h + 0018h + 7F62h,
  // end here as well.
  if (sum == 0) {
    printLine(console, messages::kAdapterMissing);
    return ExitStatus::kAdapterReportFailed;
  }

  // Printed before the database is opened, so the location is reported even when the scan then
  // fails.
  printLocation(console, where);

  const AdapterIds ids{.vendorId = vendor.word, .deviceId = device.word};
  const VendorKey vendorKey = buildVendorKey(ids.vendorId);
  const DeviceKey deviceKey = buildDeviceKey(vendorKey, ids.deviceId);
  const ScanOutcome scan = scanDatabase(openDatabase, vendorKey, deviceKey, &breakFlag);
  if (scan.error) {
    log.report(scan.reason);
    console.reportUntrappedError(scan.error->errorNumber, scan.error->location);
    return ExitStatus::kDatabaseError;
  }
  // After a scan cut short by a break, the first item below acts on the request.
  printNameReport(console, ids, scan.names);
  return ExitStatus::kSuccess;
}

}  // namespace

ExitStatus runReport(Probe& probe, Console& console, const DatabaseOpener& openDatabase,
                     const BreakFlag& breakFlag, Diagnostics& log) {
  // The try spans all steps because each printString or printNumber in them can throw.
  try {
    return runSteps(probe, console, openDatabase, breakFlag, log);
  } catch (const BreakRequested&) {
    return ExitStatus::kInterrupted;
  }
}

}  // namespace tovrime
