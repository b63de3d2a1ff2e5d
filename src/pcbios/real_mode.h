// Real mode as the program reaches it: software interrupts through the vector table, and memory
// outside the data segment by segment and offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/registers.h"

namespace tovrime::pcbios {

// raiseInterrupt (interrupts.S) loads and stores the processor's registers at these offsets.
static_assert(offsetof(Processor, flags) == 0 && offsetof(Processor, ax) == 2 &&
              offsetof(Processor, bx) == 4 && offsetof(Processor, ecx) == 8 &&
              offsetof(Processor, dx) == 12 && offsetof(Processor, si) == 14 &&
              offsetof(Processor, di) == 16 && offsetof(Processor, bp) == 18 &&
              offsetof(Processor, ds) == 20 && offsetof(Processor, es) == 22);

inline constexpr std::uint16_t kZeroFlag = 0x0040;

// The data segment: DS = ES = SS for the whole run.
[[nodiscard]] inline std::uint16_t dataSegment() {
  std::uint16_t segment = 0;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// An address in the data segment as the 16-bit offset the BIOS and DOS calls take.
[[nodiscard]] inline std::uint16_t offsetOf(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

[[nodiscard]] inline std::uint8_t peekByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value = 0;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
  return value;
}

[[nodiscard]] inline std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value = 0;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
  return value;
}

inline void pokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)"
               :
               : "r"(segment), "q"(value), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
}

// The vector of interrupt n: offset in the low word, segment in the high word; 0 when empty.
[[nodiscard]] std::uint32_t interruptVector(std::uint8_t number);
// The vector of interrupt n written into the table, with interrupts off meanwhile: where no DOS
// keeps the table, the program does.
void setInterruptVector(std::uint8_t number, std::uint32_t vector);

// What INT n does, through the vector table as it stands now: every register loaded from `cpu`
// (ECX whole, the rest 16 bits wide) and stored back. Nothing happens when the vector is empty.
// Returns whether the interrupt was raised.
bool softwareInterrupt(std::uint8_t number, Processor& cpu);

// The registers of a call whose buffers are in the data segment: AX, and DS = ES = that segment.
[[nodiscard]] inline Processor dataCall(std::uint16_t ax) {
  Processor cpu;
  cpu.ax = ax;
  cpu.ds = dataSegment();
  cpu.es = cpu.ds;
  return cpu;
}

// Copies between the data segment and segment:offset; each range stays inside its segment.
void copyToFar(std::uint16_t segment, std::uint16_t offset, const char* from, std::uint16_t n);
void copyFromFar(char* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t n);
// Within one segment, overlapping ranges moved downwards as well as up.
void moveWithin(std::uint16_t segment, std::uint16_t to, std::uint16_t from, std::uint16_t n);
void fillWords(std::uint16_t segment, std::uint16_t offset, std::uint16_t value,
               std::uint16_t count);

}  // namespace tovrime::pcbios
