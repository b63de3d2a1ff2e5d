// Configuration space through a PCI root bridge I/O protocol's Pci.Read, where the firmware has
// root bridges but no PCI bus driver to put PCI I/O on each function.
#pragma once

#include <cstdint>
#include <optional>

#include "uefi/config_space.h"

namespace tovrime::uefi {

// One root bridge's Pci.Read of a dword, at an address in the protocol's own layout: the
// register in bits 7..0, the function in 15..8, the device in 23..16, the bus in 31..24.
class RootBridgeReader {
 public:
  virtual std::optional<std::uint32_t> readDword(std::uint64_t address) = 0;

 protected:
  ~RootBridgeReader() = default;
};

class RootBridgeConfigSpace final : public ConfigSpace {
 public:
  RootBridgeConfigSpace() = default;
  explicit RootBridgeConfigSpace(RootBridgeReader& reader) : reader_(&reader) {}

  std::optional<std::uint32_t> readDword(const PciAddress& address, std::uint16_t offset) override;

 private:
  RootBridgeReader* reader_ = nullptr;
};

struct BusRange {
  std::uint8_t first = 0;
  std::uint8_t last = 0xff;

  bool operator==(const BusRange&) const = default;
};

// The bus numbers a root bridge decodes, from the ACPI resource descriptors its Configuration()
// gives: the QWORD address space descriptor (8Ah) of resource type 2, up to the end tag (79h).
// Nothing when the list names no bus range or does not hold together.
std::optional<BusRange> busRangeInResources(const std::uint8_t* descriptors);

}  // namespace tovrime::uefi
