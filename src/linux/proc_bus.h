// The PCI functions Linux lists under /proc/bus/pci, for hosts without sysfs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pci_bus.h"
#include "linux/config_file.h"
#include "linux/diagnostics.h"
#include "linux/function_list.h"

namespace tovrime {

inline constexpr std::string_view kProcBusPci = "/proc/bus/pci";

// A bus directory: "BB" in domain 0, "DDDD:BB" in another domain (1 to 8 digits); nothing
// for any other name. Only the domain and bus of the result are set.
std::optional<PciAddress> parseProcBusName(std::string_view name);
// A function file "DD.F" (device at most 1Fh, function 0 to 7) on the bus `on`.
std::optional<PciAddress> parseProcFunctionName(const PciAddress& on, std::string_view name);

class ProcBus final : public PciBus {
 public:
  // The functions in the bus directories among `names`, the listing of `root`. Names that are
  // not functions, the "devices" summary among them, are left out. A bus directory that
  // cannot be listed stands, at its bus's place in the order, for functions whose class codes
  // are unknown. Faults are explained on `log`.
  ProcBus(const std::string& root, const std::vector<std::string>& names, Diagnostics& log);
  // Nothing when the root cannot be opened or read as a directory.
  static std::optional<ProcBus> open(const std::string& root, Diagnostics& log);

  [[nodiscard]] std::span<const PciAddress> addresses() const override {
    return functions_.addresses();
  }
  ClassCodeRead classCode(std::size_t index) override;
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  // The errno of the listing when the entry at `address` stands for an unlisted bus, else 0.
  [[nodiscard]] int unlistedBusError(const PciAddress& address) const;

  FunctionList functions_;                                 // each with its configuration file
  std::vector<std::pair<PciAddress, int>> unlistedBuses_;  // function 00.0 of each, and why
  ConfigFile config_;
  Diagnostics* log_;
};

}  // namespace tovrime
