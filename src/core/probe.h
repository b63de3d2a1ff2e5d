// The network adapter probe: PCI BIOS class-code search and configuration reads via INT 1Ah.
#pragma once

#include <compare>
#include <cstdint>

#include "core/interrupt.h"
#include "core/registers.h"

namespace tovrime {

inline constexpr std::uint8_t kPciBiosInterrupt = 0x1A;
inline constexpr std::uint16_t kFindPciClassCode = 0xB103;
inline constexpr std::uint16_t kReadConfigWord = 0xB109;
inline constexpr std::uint32_t kEthernetClassCode = 0x020000;
inline constexpr std::uint8_t kDeviceNotFound = 0x86;
inline constexpr std::uint16_t kVendorIdOffset = 0;
inline constexpr std::uint16_t kDeviceIdOffset = 2;

// Bus in the high byte, device in bits 7..3, function in bits 2..0.
struct PciLocation {
  std::uint16_t word = 0;
  std::uint16_t bus = 0;
  std::uint16_t device = 0;
  std::uint16_t function = 0;

  auto operator<=>(const PciLocation&) const = default;
};

PciLocation decodeLocation(std::uint16_t word);

struct AdapterIds {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
};

struct SearchResult {
  bool carry = false;
  std::uint8_t status = 0;  // AH; meaningful only with the carry set
  std::uint16_t locationWord = 0;
};

struct ReadResult {
  bool carry = false;
  std::uint16_t word = 0;
};

// One register block and one processor for the whole run: what a call leaves in them is
// what the next call starts from.
class Probe {
 public:
  explicit Probe(InterruptController& interrupts) : interrupts_(interrupts) {}

  SearchResult findClassCode();
  ReadResult readConfigWord(std::uint16_t locationWord, std::uint16_t offset);

 private:
  InterruptController& interrupts_;
  RegisterBlock block_{};
  Processor cpu_{};
};

}  // namespace tovrime
