#include "uefi/ecam.h"

#include <cstddef>
#include <limits>

namespace tovrime::uefi {

bool addressable(const EcamWindow& window) {
  const std::uint64_t size = (std::uint64_t{window.lastBus} - window.firstBus + 1) << 20;
  return window.base <= std::numeric_limits<std::uintptr_t>::max() - (size - 1);
}

std::optional<std::uint32_t> EcamConfigSpace::readDword(const PciAddress& address,
                                                        std::uint16_t offset) {
  if (address.domain != window_.segment || address.bus < window_.firstBus ||
      address.bus > window_.lastBus) {
    return std::nullopt;
  }
  const std::uint64_t at = window_.base + ((std::uint64_t{address.bus} - window_.firstBus) << 20) +
                           (std::uint64_t{address.device} << 15) +
                           (std::uint64_t{address.function} << 12) + (offset & 0xffcU);
  // One aligned 32-bit load: configuration space is device memory, read as the bus delivers it.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's address comes from the firmware
  return *reinterpret_cast<const volatile std::uint32_t*>(static_cast<std::uintptr_t>(at));
}

}  // namespace tovrime::uefi
