// The register image exchanged with a real-mode software interrupt.
#pragma once

#include <compare>
#include <cstdint>

namespace tovrime {

inline constexpr std::uint16_t kCarryFlag = 0x0001;

// Ten 16-bit fields; each keeps its value until the probe writes it or an interrupt call
// stores the returned registers over it.
struct RegisterBlock {
  std::uint16_t flags = 0;
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t bp = 0;
  std::uint16_t ds = 0;
  std::uint16_t es = 0;

  auto operator<=>(const RegisterBlock&) const = default;
};

// The processor as an interrupt handler sees it. ECX is 32 bits wide: loading CX from the
// block leaves its upper half as it was, which is how the class-code search passes 24 bits.
struct Processor {
  std::uint16_t flags = 0;
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint32_t ecx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t bp = 0;
  std::uint16_t ds = 0;
  std::uint16_t es = 0;

  [[nodiscard]] std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  [[nodiscard]] std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  [[nodiscard]] bool carry() const { return (flags & kCarryFlag) != 0; }
  void setAh(std::uint8_t value) { ax = static_cast<std::uint16_t>((value << 8) | (ax & 0xFF)); }
  void setCarry(bool on) {
    flags = static_cast<std::uint16_t>(on ? (flags | kCarryFlag) : (flags & ~kCarryFlag));
  }

  auto operator<=>(const Processor&) const = default;
};

}  // namespace tovrime
