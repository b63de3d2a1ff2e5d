#include "biosboot/bios_extended_memory.h"

#include "biosboot/block_move.h"
#include "pcbios/real_mode.h"

namespace tovrime::biosboot {

std::uint8_t BiosExtendedMemory::copy(std::uint32_t source, std::span<char> into) {
  using namespace pcbios;
  const std::uint32_t destination = (std::uint32_t{dataSegment()} << 4) + offsetOf(into.data());
  BlockMoveTable table = blockMoveTable(source, destination);
  Processor regs = dataCall(0x8700);
  regs.ecx = static_cast<std::uint32_t>(into.size() / 2);  // words
  regs.si = offsetOf(table.data());                        // ES:SI
  softwareInterrupt(0x15, regs);
  // CF set on a failure, AH its status; a BIOS without the call leaves AH as it was (87h).
  return regs.carry() ? (regs.ah() == 0 ? 0xFF : regs.ah()) : 0;
}

}  // namespace tovrime::biosboot
