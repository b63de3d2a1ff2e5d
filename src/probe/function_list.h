// The functions a host's directory listing shows, in the order the BIOS enumerates them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "probe/pci_bus.h"

namespace tovrime {

class FunctionList {
 public:
  using Entry = std::pair<PciAddress, std::string>;  // the function and the path it is read at

  FunctionList() = default;
  // Listings come in the kernel's order; the BIOS enumerates by address. Addresses are unique,
  // so the paths never decide the order.
  explicit FunctionList(std::vector<Entry> entries);

  [[nodiscard]] std::span<const PciAddress> addresses() const { return addresses_; }
  [[nodiscard]] const std::string& path(std::size_t index) const { return paths_[index]; }
  // The path of the function at `address`; nothing when the host did not list it.
  [[nodiscard]] const std::string* find(const PciAddress& address) const;

 private:
  std::vector<PciAddress> addresses_;
  std::vector<std::string> paths_;
};

}  // namespace tovrime
