/*
 * Tries the sysfs root, then the proc root, and returns a bus for the first that opens, or null
 * after a single report.
 */
#include "probe/host_bus.h"

#include "platform/directory.h"

namespace tovrime {

std::unique_ptr<PciBus> openHostBus(Diagnostics& log, const std::string& sysfsRoot,
                                    const std::string& procRoot) {
  int sysfsError = 0;
  if (auto sysfs = SysfsBus::open(sysfsRoot, log, sysfsError)) {
    return std::make_unique<SysfsBus>(std::move(*sysfs));
  }
  const DirectoryListing proc = listDirectory(procRoot);
  // An empty listing without an error still counts as a bus.
  if (proc.error == 0) {
    return std::make_unique<ProcBus>(procRoot, proc.names, log);
  }
  // Both errors are kept until here so that one message can explain both attempts.
  log.report("cannot read the PCI bus from " + sysfsRoot + " (" + errorText(sysfsError) + ") or " +
             procRoot + " (" + errorText(proc.error) +
             "): sysfs must be mounted on /sys, or proc on /proc");
  return nullptr;
}

}  // namespace tovrime
