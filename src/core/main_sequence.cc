/*
 * Runs the whole report, from the adapter search to the printed names, ending at the first step
 * that fails. The location word from the search addresses both config reads, and the two IDs they
 * return become the keys of the database scan. A break noticed by a console item silences all
 * later output and turns the run's ending into kInterrupted.
 */
#include "core/main_sequence.h"

#include "core/keys.h"
#include "core/messages.h"
#include "core/name_report.h"
#include "core/scan.h"
#include "core/text.h"

namespace tovrime {
namespace {

void printLine(Console& console, std::string_view text) {
  console.printString(text);
  console.endLine();
}

ExitStatus reportFailedSearch(Console& console, std::uint8_t status) {
  printLine(console, messages::kAdapterMissing);
  console.printString(messages::kClassCodeError);
  // This one status is shown in hex with its own wording; the others print as a plain decimal
  // number.
  if (status == kDeviceNotFound) {
    console.printString(hexText(status).view());
    console.printString(messages::kDeviceNotFound);
  } else {
    console.printNumber(status);
  }
  console.endLine();
  return ExitStatus::kAdapterReportFailed;
}

// An ending the run reached, unless a break request ended it first: the console, once it has
// acted on one, shows nothing more.
ExitStatus unlessStopped(const Console& console, ExitStatus status) {
  return console.stopped() ? ExitStatus::kInterrupted : status;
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

}  // namespace

ExitStatus runReport(const RunSeams& seams) {
  Console& console = seams.console;
  Probe& probe = seams.probe;
  if (console.checkBreak()) {
    return ExitStatus::kInterrupted;
  }

  const SearchResult search = probe.findClassCode();
  if (search.carry) {
    // The report is printed while the argument is evaluated, before unlessStopped looks at the
    // console, so a break during the printing still gives kInterrupted.
    return unlessStopped(console, reportFailedSearch(console, search.status));
  }
  // Decoded for display only: the config reads take the raw word.
  const PciLocation where = decodeLocation(search.locationWord);

  const ReadResult vendor = probe.readConfigWord(search.locationWord, kVendorIdOffset);
  if (vendor.carry) {
    printLine(console, messages::kVendorReadError);
    return unlessStopped(console, ExitStatus::kAdapterReportFailed);
  }
  const ReadResult device = probe.readConfigWord(search.locationWord, kDeviceIdOffset);
  if (device.carry) {
    printLine(console, messages::kDeviceReadError);
    return unlessStopped(console, ExitStatus::kAdapterReportFailed);
  }

  // A missing or deaf PCI BIOS leaves all three at 0; only their wrapped sum is tested.
  const auto sum = static_cast<std::uint16_t>(device.word + search.locationWord + vendor.word);
  // Vendor 1AF4h, device 1041h and location 0018h add up to 2B4Dh, so the run goes on.
  if (sum == 0) {
    printLine(console, messages::kAdapterMissing);
    return unlessStopped(console, ExitStatus::kAdapterReportFailed);
  }

  printLocation(console, where);
  // A break noticed by an item of the location ends the run here, before the database is opened.
  if (console.stopped()) {
    return ExitStatus::kInterrupted;
  }

  const AdapterIds ids{.vendorId = vendor.word, .deviceId = device.word};
  const VendorKey vendorKey = buildVendorKey(ids.vendorId);
  const DeviceKey deviceKey = buildDeviceKey(vendorKey, ids.deviceId);
  const ScanOutcome scan = scanDatabase(seams.database, seams.scanMemory, vendorKey, deviceKey,
                                        seams.breakFlag, seams.findCandidate);
  if (scan.failed) {
    // The scan was handed the break flag, not the console, and the error report makes no break
    // check, so a break requested meanwhile does not suppress it or change the status.
    seams.database.explain(scan.failure);
    console.reportUntrappedError(scan.error.errorNumber, scan.error.location);
    return ExitStatus::kDatabaseError;
  }
  if (scan.interrupted) {
    // Acted on here, where the first name item would have acted on it.
    console.checkBreak();
    return ExitStatus::kInterrupted;
  }
  printNameReport(console, ids, scan.names);
  return unlessStopped(console, ExitStatus::kSuccess);
}

}  // namespace tovrime
