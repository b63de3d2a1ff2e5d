/*
 * Picks the view of the PCI bus to use: sysfs if it opens, else the proc listing, else a HostBus
 * with neither.
 */
#include "linux/host_bus.h"

#include "linux/directory.h"

namespace tovrime {

HostBus openHostBus(Diagnostics& log, const std::string& sysfsRoot, const std::string& procRoot) {
  HostBus host;
  int sysfsError = 0;
  host.sysfs_ = SysfsBus::open(sysfsRoot, log, sysfsError);
  if (host.sysfs_) {
    return host;
  }
  const DirectoryListing proc = listDirectory(procRoot);
  // An empty but readable listing still counts as a bus.
  if (proc.error == 0) {
    host.proc_.emplace(procRoot, proc.names, log);
    return host;
  }
  log.report("cannot read the PCI bus from " + sysfsRoot + " (" + errorText(sysfsError) + ") or " +
             procRoot + " (" + errorText(proc.error) +
             "): sysfs must be mounted on /sys, or proc on /proc");
  return host;
}

}  // namespace tovrime
