// The functions a host's directory listing shows, in the order the BIOS enumerates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pci_bus.h"

namespace tovrime {

class FunctionList {
 public:
  // A function and the name it is listed under, relative to the root: "0000:00:03.0",
  // "00/03.0".
  using Entry = std::pair<PciAddress, std::string>;

  FunctionList() = default;
  // An empty list of the functions under `root`, for add() and sort().
  explicit FunctionList(std::string root) : root_(std::move(root)) {}
  // Listings come in the kernel's order; the BIOS enumerates by address.
  FunctionList(std::string root, const std::vector<Entry>& entries);

  // Room for `functions` functions whose names take `nameBytes` in all, taken from the heap
  // without touching it: only the pages the listing fills get their first-touch fault.
  void reserve(std::size_t functions, std::size_t nameBytes);
  // One more function, as the listing shows it; sort() puts them in address order.
  void add(const PciAddress& address, std::string_view name);
  // Addresses are unique, so the names never decide the order.
  void sort();

  [[nodiscard]] std::span<const PciAddress> addresses() const { return addresses_; }
  // Where the function at `index` is read: its directory or file.
  [[nodiscard]] std::string path(std::size_t index) const;
  // The index of the function at `address`; nothing when the host did not list it.
  [[nodiscard]] std::optional<std::size_t> find(const PciAddress& address) const;

 private:
  // A function and where its name lies in names_. A bus of a thousand functions makes a
  // listing of a few pages this way: a string each would be a few dozen, and in a virtual
  // machine every page's first touch is a costly fault.
  // The address packed into one integer that sorts as the address does, so that a sort
  // compares once where the address's fields would take four.
  struct Listed {
    std::uint64_t key = 0;
    std::uint32_t nameStart = 0;
    std::uint32_t nameSize = 0;
  };

  std::string root_;
  std::string names_;  // every name, one after another
  std::vector<Listed> listed_;
  std::vector<PciAddress> addresses_;  // listed_'s addresses, once sorted
};

}  // namespace tovrime
