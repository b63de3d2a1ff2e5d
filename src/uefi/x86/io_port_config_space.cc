// Mechanism #1 on a PC's processor: IN and OUT, which a UEFI application may use (it runs at the
// firmware's privilege).
#include "uefi/io_port_config_space.h"

namespace tovrime::uefi {
namespace {

constexpr std::uint16_t kAddressPort = 0xcf8;
constexpr std::uint16_t kDataPort = 0xcfc;
constexpr std::uint32_t kEnable = 0x80000000U;

std::uint32_t in32(std::uint16_t port) {
  std::uint32_t value = 0;
  asm volatile("inl %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void out32(std::uint16_t port, std::uint32_t value) {
  asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
}

void out8(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

// With interrupts off, so that no handler of the firmware's moves 0CF8h between the two ports.
struct InterruptsOff {
  InterruptsOff() { asm volatile("pushf\n\tpop %0\n\tcli" : "=r"(flags) : : "memory"); }
  ~InterruptsOff() { asm volatile("push %0\n\tpopf" : : "r"(flags) : "memory", "cc"); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
  unsigned long flags = 0;
};

}  // namespace

bool IoPortConfigSpace::present() {
  const InterruptsOff off;
  // A chipset with both mechanisms takes bit 0 of 0CFBh as the choice of #1. A host bridge of
  // mechanism #1 then keeps the enable bit written to 0CF8h; without one, the port floats.
  out8(kAddressPort + 3, 1);
  const std::uint32_t saved = in32(kAddressPort);
  out32(kAddressPort, kEnable);
  const bool latched = in32(kAddressPort) == kEnable;
  out32(kAddressPort, saved);
  return latched;
}

std::optional<std::uint32_t> IoPortConfigSpace::readDword(const PciAddress& address,
                                                          std::uint16_t offset) {
  if (address.domain != 0) {
    return std::nullopt;
  }
  const InterruptsOff off;
  out32(kAddressPort, kEnable | (std::uint32_t{address.bus} << 16) |
                          (std::uint32_t{address.device} << 11) |
                          (std::uint32_t{address.function} << 8) | (offset & 0xfcU));
  return in32(kDataPort);
}

}  // namespace tovrime::uefi
