/*
 * Holds three DOS memory blocks for as long as the object lives; a segment of 0 marks one that was
 * not had.
 */
#include "dos/dos_scan_memory.h"

#include "dos/dos_services.h"

namespace tovrime::dos {

std::array<std::uint16_t, 3> DosScanMemory::allocate() {
  std::array<std::uint16_t, 3> segments{};
  // Filled in order up to the first refusal, so a non-zero third segment proves all three.
  for (std::uint16_t& segment : segments) {
    const std::optional<std::uint16_t> got = allocateParagraphs(pcbios::kStoreParagraphs);
    if (!got) {
      break;  // the destructor gives back those had
    }
    segment = *got;
  }
  return segments;
}

DosScanMemory::DosScanMemory() : segments_(allocate()), memory_(segments_) {}

DosScanMemory::~DosScanMemory() {
  for (const std::uint16_t segment : segments_) {
    if (segment != 0) {
      freeParagraphs(segment);
    }
  }
}

}  // namespace tovrime::dos
