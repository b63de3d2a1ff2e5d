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

// What the host said when asked for a listed function's class code.
struct ClassCodeRead {
  enum class Outcome {
    kKnown,   // `code` holds it
    kGone,    // no such function (any more): the search passes over it
    kUnknown  // the function is there but its class code cannot be read: the search must stop
  };
  Outcome outcome = Outcome::kGone;
  std::uint32_t code = 0;

  static ClassCodeRead known(std::uint32_t code) { return {Outcome::kKnown, code}; }
  static ClassCodeRead gone() { return {Outcome::kGone, 0}; }
  static ClassCodeRead unknown() { return {Outcome::kUnknown, 0}; }
  bool operator==(const ClassCodeRead&) const = default;
};

class PciBus {
 public:
  // Every function the host lists, in ascending (domain, bus, device, function) order.
  [[nodiscard]] virtual std::span<const PciAddress> addresses() const = 0;
  // The class code (base class, sub-class, programming interface) of addresses()[index],
  // read only when asked, so a search reads no further than its hit. An index outside the
  // listing is gone. A backend says on its diagnostics why a class code is unknown.
  virtual ClassCodeRead classCode(std::size_t index) = 0;
  // The little-endian word at an even offset of the function's configuration header;
  // nothing when the host cannot read it or did not list the function.
  virtual std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                                      std::uint16_t offset) = 0;

 protected:
  ~PciBus() = default;
};

}  // namespace tovrime
