#include "probe/host_bus.h"

#include "platform/directory.h"

namespace tovrime {

std::unique_ptr<PciBus> openHostBus(Diagnostics& log, const std::string& sysfsRoot,
                                    const std::string& procRoot) {
  DirectoryListing sysfs = listDirectory(sysfsRoot);
  if (sysfs.error == 0) {
    return std::make_unique<SysfsBus>(sysfsRoot, std::move(sysfs.names), log);
  }
  const DirectoryListing proc = listDirectory(procRoot);
  if (proc.error == 0) {
    return std::make_unique<ProcBus>(procRoot, proc.names, log);
  }
  log.report("cannot read the PCI bus from " + sysfsRoot + " (" + errorText(sysfs.error) + ") or " +
             procRoot + " (" + errorText(proc.error) +
             "): sysfs must be mounted on /sys, or proc on /proc");
  return nullptr;
}

}  // namespace tovrime
