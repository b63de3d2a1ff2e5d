// The host's PCI bus, from whichever view of it Linux offers.
#pragma once

#include <memory>
#include <string>

#include "platform/diagnostics.h"
#include "probe/pci_bus.h"
#include "probe/proc_bus.h"
#include "probe/sysfs_bus.h"

namespace tovrime {

// sysfs when its directory can be read (an empty one is a machine without PCI functions), else
// /proc/bus/pci (a chroot or an early boot with only /proc mounted), else nothing: then the
// machine has no PCI BIOS to ask, and `log` says why neither could be read.
std::unique_ptr<PciBus> openHostBus(Diagnostics& log,
                                    const std::string& sysfsRoot = std::string(kSysfsPciDevices),
                                    const std::string& procRoot = std::string(kProcBusPci));

}  // namespace tovrime
