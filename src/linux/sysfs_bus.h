// The PCI functions Linux lists under /sys/bus/pci/devices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pci_bus.h"
#include "linux/config_file.h"
#include "linux/diagnostics.h"
#include "linux/function_list.h"

namespace tovrime {

inline constexpr std::string_view kSysfsPciDevices = "/sys/bus/pci/devices";

// "0000:00:03.0" and the like; nothing for a name that is not a PCI address.
std::optional<PciAddress> parsePciAddress(std::string_view name);
// The text of a function's class file, "0x020000\n"; nothing when it is not one.
std::optional<std::uint32_t> parseClassCode(std::string_view text);

class SysfsBus final : public PciBus {
 public:
  // The functions among `names`, the listing of `root`; names that are not PCI addresses are
  // left out. Unreadable class files and configuration space are explained on `log`.
  SysfsBus(const std::string& root, const std::vector<std::string>& names, Diagnostics& log);
  // Nothing when the directory cannot be opened or read: the host has no PCI bus to show.
  // `error` is then the errno of the open or read that failed.
  static std::optional<SysfsBus> open(const std::string& root, Diagnostics& log, int& error);
  static std::optional<SysfsBus> open(const std::string& root, Diagnostics& log);

  [[nodiscard]] std::span<const PciAddress> addresses() const override {
    return functions_.addresses();
  }
  ClassCodeRead classCode(std::size_t index) override;
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  SysfsBus(FunctionList functions, Diagnostics& log);

  FunctionList functions_;  // each with its directory
  ConfigFile config_;
  Diagnostics* log_;
};

}  // namespace tovrime
