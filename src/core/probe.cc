#include "core/probe.h"

namespace tovrime {

PciLocation decodeLocation(std::uint16_t word) {
  return PciLocation{
      .word = word,
      .bus = static_cast<std::uint16_t>(word >> 8),
      .device = static_cast<std::uint16_t>((word >> 3) & 0x1F),
      .function = static_cast<std::uint16_t>(word & 0x7),
  };
}

SearchResult Probe::findClassCode() {
  block_.ax = kFindPciClassCode;
  block_.si = 0;
  // The class code's upper byte rides in the upper half of ECX; its low 16 bits come from
  // the CX field, still zero at the run's first call.
  cpu_.ecx = (cpu_.ecx & 0xFFFFU) | ((kEthernetClassCode >> 16) << 16);
  interrupts_.callInterrupt(kPciBiosInterrupt, cpu_, block_);

  SearchResult result;
  result.carry = (block_.flags & kCarryFlag) != 0;
  if (result.carry) {
    result.status = static_cast<std::uint8_t>(block_.ax >> 8);
  }
  result.locationWord = block_.bx;
  return result;
}

ReadResult Probe::readConfigWord(std::uint16_t locationWord, std::uint16_t offset) {
  block_.ax = kReadConfigWord;
  block_.bx = locationWord;
  block_.di = offset;
  interrupts_.callInterrupt(kPciBiosInterrupt, cpu_, block_);
  return ReadResult{.carry = (block_.flags & kCarryFlag) != 0, .word = block_.cx};
}

}  // namespace tovrime
