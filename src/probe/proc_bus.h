// The PCI functions Linux lists under /proc/bus/pci, for hosts without sysfs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "probe/config_file.h"
#include "probe/function_list.h"
#include "probe/pci_bus.h"

namespace tovrime {

inline constexpr std::string_view kProcBusPci = "/proc/bus/pci";

// A bus directory: "BB" in domain 0, "DDDD:BB" in another domain (1 to 8 digits); nothing
// for any other name. Only the domain and bus of the result are set.
std::optional<PciAddress> parseProcBusName(std::string_view name);
// A function file "DD.F" (device at most 1Fh, function 0 to 7) on the bus `on`.
std::optional<PciAddress> parseProcFunctionName(const PciAddress& on, std::string_view name);

class ProcBus final : public PciBus {
 public:
  // Nothing when the root cannot be opened or read as a directory. Names that are not
  // functions, the "devices" summary among them, are left out; a file too short to hold the
  // class code has none.
  static std::optional<ProcBus> open(const std::string& root);

  [[nodiscard]] std::span<const PciAddress> addresses() const override {
    return functions_.addresses();
  }
  std::optional<std::uint32_t> classCode(std::size_t index) override;
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  explicit ProcBus(FunctionList functions) : functions_(std::move(functions)) {}

  FunctionList functions_;  // each with its configuration file
  ConfigFile config_;
};

}  // namespace tovrime
