// Memory above 1 MiB through int 15h AH=87h, the BIOS's block move: no protected mode of the
// program's own, and the A20 gate is the BIOS's to open and close.
#pragma once

#include "biosboot/extended_memory.h"

namespace tovrime::biosboot {

class BiosExtendedMemory final : public ExtendedMemory {
 public:
  // `into` is in the data segment, as every buffer of the program is.
  std::uint8_t copy(std::uint32_t source, std::span<char> into) override;
};

}  // namespace tovrime::biosboot
