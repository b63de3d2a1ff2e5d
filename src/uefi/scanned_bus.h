// The functions below a set of host bridges, found by reading every bus they decode device by
// device: what firmware without a PCI bus driver leaves to the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/pci_bus.h"
#include "uefi/config_space.h"

namespace tovrime::uefi {

// Puts the host bridges in (segment, first bus) order, so that a scan of each in turn lists the
// functions in address order.
void sortRoots(std::span<PciRoot> roots);

// How many functions a ScannedBus over these (sorted) roots will hold.
[[nodiscard]] std::size_t countFunctions(std::span<const PciRoot> roots);

class ScannedBus final : public PciBus {
 public:
  // `roots` sorted, and both rooms of countFunctions(roots) entries; all three outlive the bus.
  ScannedBus(std::span<const PciRoot> roots, std::span<PciAddress> addressRoom,
             std::span<std::uint16_t> rootRoom);

  [[nodiscard]] std::span<const PciAddress> addresses() const override {
    return addresses_.first(count_);
  }
  ClassCodeRead classCode(std::size_t index) override;
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  std::span<const PciRoot> roots_;
  std::span<PciAddress> addresses_;
  std::span<std::uint16_t> rootOf_;  // the index in roots_ of each listed function
  std::size_t count_ = 0;
};

}  // namespace tovrime::uefi
