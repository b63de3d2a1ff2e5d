// The host's PCI bus, from whichever view of it Linux offers.
#pragma once

#include <optional>
#include <string>

#include "core/pci_bus.h"
#include "linux/diagnostics.h"
#include "linux/proc_bus.h"
#include "linux/sysfs_bus.h"

namespace tovrime {

// The view that could be read, if any.
class HostBus {
 public:
  // Nothing when neither view could be read.
  [[nodiscard]] PciBus* bus() {
    if (sysfs_) {
      return &*sysfs_;
    }
    return proc_ ? &*proc_ : nullptr;
  }

 private:
  friend HostBus openHostBus(Diagnostics& log, const std::string& sysfsRoot,
                             const std::string& procRoot);
  std::optional<SysfsBus> sysfs_;
  std::optional<ProcBus> proc_;
};

// sysfs when its directory can be read (an empty one is a machine without PCI functions), else
// /proc/bus/pci (a chroot or an early boot with only /proc mounted), else nothing: then the
// machine has no PCI BIOS to ask, and `log` says why neither could be read.
HostBus openHostBus(Diagnostics& log, const std::string& sysfsRoot = std::string(kSysfsPciDevices),
                    const std::string& procRoot = std::string(kProcBusPci));

}  // namespace tovrime
