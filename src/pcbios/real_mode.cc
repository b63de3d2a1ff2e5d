/*
 * Reaches what lies outside the program's data segment: the interrupt vectors, the BIOS and memory
 * in other segments. softwareInterrupt looks the vector up first, then hands it to raiseInterrupt
 * with the registers. The copy, move and fill routines load segment registers for one string
 * instruction and restore them after.
 */
#include "pcbios/real_mode.h"

extern "C" void raiseInterrupt(std::uint32_t vector, tovrime::Processor* cpu);

namespace tovrime::pcbios {

// Vector 1Ah lies at 0000:0068h: the offset word there gives the low half, the segment word at
// 006Ah the high half.
std::uint32_t interruptVector(std::uint8_t number) {
  const auto at = static_cast<std::uint16_t>(number * 4U);
  return peekWord(0, at) | (static_cast<std::uint32_t>(peekWord(0, at + 2U)) << 16);
}

void setInterruptVector(std::uint8_t number, std::uint32_t vector) {
  const std::uint32_t at = number * 4U;
  // Interrupts stay off while the vector changes; popfw brings back the caller's interrupt flag
  // instead of switching interrupts on regardless.
  asm volatile(
      "pushfw\n\t"
      "cli\n\t"
      "pushw %%fs\n\t"
      "xorw %%dx, %%dx\n\t"
      "movw %%dx, %%fs\n\t"
      "movl %1, %%fs:(%0)\n\t"
      "popw %%fs\n\t"
      "popfw"
      :
      : "r"(at), "r"(vector)
      : "dx", "memory");
}

bool softwareInterrupt(std::uint8_t number, Processor& cpu) {
  const std::uint32_t vector = interruptVector(number);
  if (vector == 0) {
    return false;
  }
  raiseInterrupt(vector, &cpu);
  return true;
}

// String moves with 32-bit addresses (ESI, EDI, ECX): the upper halves are 0.
void copyToFar(std::uint16_t segment, std::uint16_t offset, const char* from, std::uint16_t n) {
  std::uint32_t to = offset;
  std::uint32_t count = n;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "addr32 rep movsb\n\t"
      "popw %%es"
      : "+D"(to), "+S"(from), "+c"(count)
      : "r"(segment)
      : "memory");
}

// NOLINTNEXTLINE(readability-non-const-parameter): the string move writes through it
void copyFromFar(char* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t n) {
  std::uint32_t from = offset;
  std::uint32_t count = n;
  // DS:ESI is the far source here and ES:EDI the near target, so ES must already hold the data
  // segment.
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w3, %%ds\n\t"
      "addr32 rep movsb\n\t"
      "popw %%ds"
      : "+D"(to), "+S"(from), "+c"(count)
      : "r"(segment)
      : "memory");
}

void moveWithin(std::uint16_t segment, std::uint16_t to, std::uint16_t from, std::uint16_t n) {
  std::uint32_t target = to;
  std::uint32_t source = from;
  std::uint32_t count = n;
  if (to > from) {
    // Backwards, from the last byte, so that an overlap is not overwritten before it is read.
    target += n - 1U;
    source += n - 1U;
    // Moving 4 bytes from 0 to 2 starts with byte 3 going to 5. The cld is needed because compiled
    // code expects the direction flag clear.
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w3, %%ds\n\tmovw %w3, %%es\n\t"
        "std\n\taddr32 rep movsb\n\tcld\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+D"(target), "+S"(source), "+c"(count)
        : "r"(segment)
        : "memory");
    return;
  }
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\t"
      "movw %w3, %%ds\n\tmovw %w3, %%es\n\t"
      "addr32 rep movsb\n\t"
      "popw %%es\n\tpopw %%ds"
      : "+D"(target), "+S"(source), "+c"(count)
      : "r"(segment)
      : "memory");
}

// count is in words, so 80 fills 160 bytes; the low byte of value lands first.
void fillWords(std::uint16_t segment, std::uint16_t offset, std::uint16_t value,
               std::uint16_t count) {
  std::uint32_t to = offset;
  std::uint32_t n = count;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "addr32 rep stosw\n\t"
      "popw %%es"
      : "+D"(to), "+c"(n)
      : "r"(segment), "a"(value)
      : "memory");
}

}  // namespace tovrime::pcbios
