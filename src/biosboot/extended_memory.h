// Memory above 1 MiB, where a Linux loader leaves the initrd, as the program in real mode reaches
// it: int 15h AH=87h on the machine, an array on the host.
#pragma once

#include <cstdint>
#include <span>

namespace tovrime::biosboot {

class ExtendedMemory {
 public:
  // Copies into.size() bytes, an even number of at most 64 KiB, from physical `source` into
  // `into`. 0 when copied, else the BIOS's status (AH: 1 parity error, 2 exception, 3 A20 gate
  // failed).
  [[nodiscard]] virtual std::uint8_t copy(std::uint32_t source, std::span<char> into) = 0;

 protected:
  ~ExtendedMemory() = default;
};

}  // namespace tovrime::biosboot
