#include "probe/host_bus.h"

namespace tovrime {

std::unique_ptr<PciBus> openHostBus(const std::string& sysfsRoot, const std::string& procRoot) {
  if (auto sysfs = SysfsBus::open(sysfsRoot)) {
    return std::make_unique<SysfsBus>(std::move(*sysfs));
  }
  if (auto proc = ProcBus::open(procRoot)) {
    return std::make_unique<ProcBus>(std::move(*proc));
  }
  return nullptr;
}

}  // namespace tovrime
