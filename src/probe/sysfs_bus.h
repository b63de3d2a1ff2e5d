// The PCI functions Linux lists under /sys/bus/pci/devices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probe/pci_bus.h"

namespace tovrime {

inline constexpr std::string_view kSysfsPciDevices = "/sys/bus/pci/devices";

// "0000:00:03.0" and the like; nothing for a name that is not a PCI address.
std::optional<PciAddress> parsePciAddress(std::string_view name);
// The text of a function's class file, "0x020000\n"; nothing when it is not one.
std::optional<std::uint32_t> parseClassCode(std::string_view text);

class SysfsBus final : public PciBus {
 public:
  // Nothing when the directory cannot be opened or read: the host has no PCI bus to show.
  // Entries whose names or class files cannot be parsed are left out.
  static std::optional<SysfsBus> open(std::string root);

  [[nodiscard]] std::span<const PciFunction> functions() const override { return functions_; }
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  SysfsBus(std::string root, std::vector<PciFunction> functions, std::vector<std::string> names)
      : root_(std::move(root)), functions_(std::move(functions)), names_(std::move(names)) {}

  std::string root_;
  std::vector<PciFunction> functions_;  // sorted by address
  std::vector<std::string> names_;      // the directory entry of each function
};

}  // namespace tovrime
