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
  // A function and the name it is listed under, relative to the root: "0000:00:03.0",
  // "00/03.0". Names that short stay inside the string, with no allocation for each.
  using Entry = std::pair<PciAddress, std::string>;

  FunctionList() = default;
  // Listings come in the kernel's order; the BIOS enumerates by address. Addresses are unique,
  // so the names never decide the order.
  FunctionList(std::string root, std::vector<Entry> entries);

  [[nodiscard]] std::span<const PciAddress> addresses() const { return addresses_; }
  // Where the function at `index` is read: its directory or file.
  [[nodiscard]] std::string path(std::size_t index) const;
  // The index of the function at `address`; nothing when the host did not list it.
  [[nodiscard]] std::optional<std::size_t> find(const PciAddress& address) const;

 private:
  std::string root_;
  std::vector<PciAddress> addresses_;
  std::vector<std::string> names_;
};

}  // namespace tovrime
