// ARM and RISC-V processors have no I/O ports: configuration space is ECAM or the firmware's
// protocols.
#include "uefi/io_port_config_space.h"

namespace tovrime::uefi {

bool IoPortConfigSpace::present() {
  return false;
}

std::optional<std::uint32_t> IoPortConfigSpace::readDword(const PciAddress& /*address*/,
                                                          std::uint16_t /*offset*/) {
  return std::nullopt;
}

}  // namespace tovrime::uefi
