// The host's PCI functions, as the BIOS service needs to see them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovrime {

struct PciAddress {
  std::uint32_t domain = 0;
  std::uint8_t bus = 0;
  std::uint8_t device = 0;    // 0..31
  std::uint8_t function = 0;  // 0..7

  auto operator<=>(const PciAddress&) const = default;
};

class PciBus {
 public:
  virtual ~PciBus() = default;
  // Every function the host lists, in ascending (domain, bus, device, function) order.
  [[nodiscard]] virtual std::span<const PciAddress> addresses() const = 0;
  // The class code (base class, sub-class, programming interface) of addresses()[index],
  // read only when asked, so a search reads no further than its hit; nothing when the host
  // cannot show it.
  virtual std::optional<std::uint32_t> classCode(std::size_t index) = 0;
  // The little-endian word at an even offset of the function's configuration header;
  // nothing when the host cannot read it.
  virtual std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                                      std::uint16_t offset) = 0;
};

}  // namespace tovrime
