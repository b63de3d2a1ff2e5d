// ECAM: each function's 4 KiB of configuration space mapped into memory, 1 MiB per bus.
#pragma once

#include <cstdint>
#include <optional>

#include "uefi/config_space.h"

namespace tovrime::uefi {

// One host bridge's window: `base` is the address of bus `firstBus`, device 0, function 0.
struct EcamWindow {
  std::uint64_t base = 0;
  std::uint32_t segment = 0;
  std::uint8_t firstBus = 0;
  std::uint8_t lastBus = 0;

  bool operator==(const EcamWindow&) const = default;
};

// The most windows the program takes from the firmware's tables; machines have a few.
inline constexpr std::size_t kMaxEcamWindows = 16;

// A window the processor can address: on a 32-bit image, one wholly below 4 GiB.
[[nodiscard]] bool addressable(const EcamWindow& window);

class EcamConfigSpace final : public ConfigSpace {
 public:
  EcamConfigSpace() = default;
  explicit EcamConfigSpace(const EcamWindow& window) : window_(window) {}

  std::optional<std::uint32_t> readDword(const PciAddress& address, std::uint16_t offset) override;

 private:
  EcamWindow window_;
};

}  // namespace tovrime::uefi
