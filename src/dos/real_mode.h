// Real mode as the program reaches it: software interrupts through the vector table, and memory
// outside the data segment by segment and offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrime::dos {

// The block raiseInterrupt (start.S) loads before the call and stores after it; the offsets are
// fixed there.
struct RealModeRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  std::uint32_t esi = 0;
  std::uint32_t edi = 0;
  std::uint32_t ebp = 0;
  std::uint16_t ds = 0;
  std::uint16_t es = 0;
  std::uint16_t flags = 0;

  [[nodiscard]] bool carry() const { return (flags & 0x0001) != 0; }
  [[nodiscard]] bool zero() const { return (flags & 0x0040) != 0; }
  [[nodiscard]] std::uint16_t ax() const { return static_cast<std::uint16_t>(eax); }
  [[nodiscard]] std::uint8_t al() const { return static_cast<std::uint8_t>(eax); }
  [[nodiscard]] std::uint8_t ah() const { return static_cast<std::uint8_t>(eax >> 8); }
  [[nodiscard]] std::uint16_t bx() const { return static_cast<std::uint16_t>(ebx); }
  [[nodiscard]] std::uint16_t cx() const { return static_cast<std::uint16_t>(ecx); }
  [[nodiscard]] std::uint16_t dx() const { return static_cast<std::uint16_t>(edx); }
};
static_assert(offsetof(RealModeRegisters, ds) == 28 && offsetof(RealModeRegisters, flags) == 32);

// The data segment: DS = ES = SS for the whole run.
[[nodiscard]] inline std::uint16_t dataSegment() {
  std::uint16_t segment = 0;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// An address in the data segment as the 16-bit offset DOS calls take in DX.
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

// What INT n does, through the vector table as it stands now. Nothing happens when the vector is
// empty. Returns whether the interrupt was raised.
bool softwareInterrupt(std::uint8_t number, RealModeRegisters& regs);

// Copies between the data segment and segment:offset; each range stays inside its segment.
void copyToFar(std::uint16_t segment, std::uint16_t offset, const char* from, std::uint16_t n);
void copyFromFar(char* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t n);
// Within one segment, overlapping ranges moved downwards as well as up.
void moveWithin(std::uint16_t segment, std::uint16_t to, std::uint16_t from, std::uint16_t n);
void fillWords(std::uint16_t segment, std::uint16_t offset, std::uint16_t value,
               std::uint16_t count);

}  // namespace tovrime::dos
