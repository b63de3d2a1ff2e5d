#include "dos/dos_services.h"

#include <array>

#include "dos/real_mode.h"

namespace tovrime::dos {
namespace {

constexpr std::uint8_t kDos = 0x21;

RealModeRegisters dosCall(std::uint16_t ax) {
  RealModeRegisters regs;
  regs.eax = ax;
  regs.ds = dataSegment();
  regs.es = dataSegment();
  return regs;
}

}  // namespace

std::uint8_t dosMajorVersion() {
  RealModeRegisters regs = dosCall(0x3000);
  softwareInterrupt(kDos, regs);
  return regs.al();
}

bool resizeProgramBlock(std::uint16_t psp, std::uint16_t paragraphs) {
  RealModeRegisters regs = dosCall(0x4A00);
  regs.es = psp;
  regs.ebx = paragraphs;
  softwareInterrupt(kDos, regs);
  return !regs.carry();
}

std::optional<std::uint16_t> allocateParagraphs(std::uint16_t paragraphs) {
  RealModeRegisters regs = dosCall(0x4800);
  regs.ebx = paragraphs;
  softwareInterrupt(kDos, regs);
  if (regs.carry()) {
    return std::nullopt;
  }
  return regs.ax();
}

void freeParagraphs(std::uint16_t segment) {
  RealModeRegisters regs = dosCall(0x4900);
  regs.es = segment;
  softwareInterrupt(kDos, regs);
}

std::uint32_t vectorOf(std::uint8_t number) {
  RealModeRegisters regs = dosCall(static_cast<std::uint16_t>(0x3500 | number));
  softwareInterrupt(kDos, regs);
  return regs.bx() | (static_cast<std::uint32_t>(regs.es) << 16);
}

void setVector(std::uint8_t number, std::uint32_t vector) {
  RealModeRegisters regs = dosCall(static_cast<std::uint16_t>(0x2500 | number));
  regs.edx = vector & 0xFFFFU;
  regs.ds = static_cast<std::uint16_t>(vector >> 16);
  softwareInterrupt(kDos, regs);
}

void writeStandardOutput(std::string_view text) {
  // 09h ends at "$"; the messages hold none.
  std::array<char, 32> message{};
  std::size_t n = 0;
  for (const char c : text) {
    if (n + 1 < message.size()) {
      message[n++] = c;
    }
  }
  message[n] = '$';
  RealModeRegisters regs = dosCall(0x0900);
  regs.edx = offsetOf(message.data());
  softwareInterrupt(kDos, regs);
}

}  // namespace tovrime::dos
