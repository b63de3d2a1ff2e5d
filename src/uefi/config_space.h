// Configuration space reached without the firmware's PCI bus driver: the seam a scan of the buses
// below a host bridge reads through (ECAM, PCI root bridge I/O, configuration mechanism #1).
#pragma once

#include <cstdint>
#include <optional>

#include "core/pci_bus.h"

namespace tovrime::uefi {

class ConfigSpace {
 public:
  // The dword at `offset` (a multiple of 4, below 100h) of the function at `address`; nothing
  // when the access itself failed. A function that is not there reads as FFFFFFFFh, as on the bus.
  virtual std::optional<std::uint32_t> readDword(const PciAddress& address,
                                                 std::uint16_t offset) = 0;

 protected:
  ~ConfigSpace() = default;
};

// One host bridge: the bus numbers it decodes in its segment, and how to reach them.
struct PciRoot {
  ConfigSpace* space = nullptr;
  std::uint32_t segment = 0;
  std::uint8_t firstBus = 0;
  std::uint8_t lastBus = 0;
};

}  // namespace tovrime::uefi
